#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "keydata32.h"
#include "support/test_support.h"

namespace {

TEST(KeyList, QuotesKeysThatHoldCommasOrQuotes) {
  zetest::ScopedKeyData file("quotes.ini",
                             "[s]\n"
                             "plain key = 1\n"
                             "a,b = 2\n"
                             "say \"hi\" = 3\n"
                             "last = 4\n");
  char keys[128];
  EXPECT_EQ(_ze_ld_6(file.Path(), "s", keys, sizeof keys), 1);
  EXPECT_STREQ(keys, "plain key, \"a,b\", \"say \"\"hi\"\"\", last");
}

constexpr const char* kPumps = "[Pumps]\nalpha = 1\nbeta = 2\ngamma = 3\n";

TEST(KeyList, KeysThatDoNotFitAreLeftOutWholeAndNamed) {
  // "alpha, beta, gamma" takes 18 characters: it needs a buffer of 19.
  const struct {
    int size;
    const char* keys;
    const char* message;
  } cases[] = {
      {19, "alpha, beta, gamma", nullptr},
      {18, "alpha, beta",
       "fit.ini: [Pumps]: the key list does not fit in 17 characters; keys from \"gamma\" on are "
       "left out"},
      {12, "alpha, beta",
       "fit.ini: [Pumps]: the key list does not fit in 11 characters; keys from \"gamma\" on are "
       "left out"},
      {11, "alpha",
       "fit.ini: [Pumps]: the key list does not fit in 10 characters; keys from \"beta\" on are "
       "left out"},
      {1, "",
       "fit.ini: [Pumps]: the key list does not fit in 0 characters; keys from \"alpha\" on are "
       "left out"},
  };
  for (const auto& c : cases) {
    zetest::ScopedKeyData file("fit.ini", kPumps);  // a fresh open for each size
    zetest::CapturedMessages messages;
    char keys[32];
    std::memset(keys, '#', sizeof keys);
    EXPECT_EQ(_ze_ld_6(file.Path(), "pumps", keys, c.size), 1) << c.size;
    EXPECT_STREQ(keys, c.keys);
    EXPECT_EQ(keys[c.size], '#') << "written past the size " << c.size;
    if (c.message == nullptr) {
      EXPECT_TRUE(messages.Lines().empty());
    } else {
      EXPECT_EQ(messages.Lines(), std::vector<std::string>{c.message});
    }
  }
}

TEST(KeyList, AKeyListThatDoesNotFitIsToldOncePerOpen) {
  zetest::CapturedMessages messages;
  char keys[12];
  {
    zetest::ScopedKeyData file("fit.ini", kPumps);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(_ze_ld_6(file.Path(), "Pumps", keys, sizeof keys), 1);
      EXPECT_STREQ(keys, "alpha, beta");
    }
    EXPECT_EQ(messages.Lines().size(), 1u);
  }
  zetest::ScopedKeyData again("fit.ini", kPumps);
  EXPECT_EQ(_ze_ld_6(again.Path(), "Pumps", keys, sizeof keys), 1);
  EXPECT_EQ(messages.Lines().size(), 2u);  // a new open tells it again
}

TEST(KeyList, AShorterKeyAfterALongOneIsLeftOutToo) {
  zetest::ScopedKeyData file("order.ini", "[s]\na = 1\nlongest key = 2\nb = 3\n");
  zetest::CapturedMessages messages;
  char keys[8];
  EXPECT_EQ(_ze_ld_6(file.Path(), "s", keys, sizeof keys), 1);
  EXPECT_STREQ(keys, "a");
}

}  // namespace
