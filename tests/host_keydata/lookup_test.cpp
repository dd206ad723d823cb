#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "keydata32.h"
#include "support/test_support.h"

namespace {

const char kRules[] =
    "[HE 2]\n"
    "CpHeatTransferArea = 0.6\n"
    "CpTubeOutsideDiameter = 0.45, _pipe_diameter_\n"
    "k2 = 2\n"
    "CPHEATTRANSFERAREA = 0.7\n"
    "[Other]\n"
    "z = 1\n"
    "[he 2]\n"
    "k3 = 3\n"
    "K2 = 5\n";

TEST(KeyDataLookup, NamesAreFoundWithoutRegardToCaseAndKeepTheirSpelling) {
  zetest::ScopedKeyData file("rules.ini", kRules);
  EXPECT_EQ(_ze_ld_27(file.Path(), "he 2"), 1);
  EXPECT_EQ(_ze_ld_27(file.Path(), "HE 2 "), 0);
  EXPECT_EQ(_ze_ld_27(file.Path(), "HE"), 0);
  char value[128];
  EXPECT_EQ(_ze_ld_10(file.Path(), "He 2", "cptubeoutsidediameter", value, ""), 1);
  EXPECT_STREQ(value, "0.45, _pipe_diameter_");
  char keys[6144];
  EXPECT_EQ(_ze_ld_6(file.Path(), "HE 2", keys, sizeof keys), 1);
  EXPECT_STREQ(keys, "CpHeatTransferArea, CpTubeOutsideDiameter, k2, k3");
}

TEST(KeyDataLookup, ALaterValueCountsAndTheKeyKeepsItsPlace) {
  zetest::ScopedKeyData file("rules.ini", kRules);
  const char* cases[][2] = {{"CpHeatTransferArea", "0.7"}, {"k2", "5"}, {"k3", "3"}};
  for (const auto& c : cases) {
    char value[128];
    EXPECT_EQ(_ze_ld_10(file.Path(), "HE 2", c[0], value, ""), 1);
    EXPECT_STREQ(value, c[1]) << c[0];
  }
  char keys[128];
  EXPECT_EQ(_ze_ld_6(file.Path(), "Other", keys, sizeof keys), 1);
  EXPECT_STREQ(keys, "z");
}

TEST(KeyDataLookup, MissingNamesGiveTheDefault) {
  zetest::ScopedKeyData file("rules.ini", kRules);
  const struct {
    const char* path;
    const char* section;
    const char* key;
  } cases[] = {
      {"rules.ini", "HE 2", "absent"},
      {"rules.ini", "absent", "k2"},
      {"closed.ini", "HE 2", "k2"},
  };
  for (const auto& c : cases) {
    char value[128] = "unset";
    EXPECT_EQ(_ze_ld_10(c.path, c.section, c.key, value, "dflt"), 0);
    EXPECT_STREQ(value, "dflt");
    char type = 'x';
    double number = -1;
    std::strcpy(value, "unset");
    EXPECT_EQ(_ze_ld_8(c.path, c.section, c.key, value, &type, &number, ""), 0);
    EXPECT_STREQ(value, "");
    EXPECT_EQ(type, 's');
  }
  char keys[16] = "unset";
  EXPECT_EQ(_ze_ld_6("rules.ini", "absent", keys, sizeof keys), 0);
  EXPECT_STREQ(keys, "");
  EXPECT_EQ(_ze_ld_27("closed.ini", "HE 2"), 0);
}

TEST(KeyDataLookup, TypeIsNumberOnlyForAWholeFiniteNumber) {
  zetest::ScopedKeyData file("types.ini",
                             "[s]\n"
                             "a = 0.6\n"
                             "b = -1e3\n"
                             "c = 0.45, _pipe_diameter_\n"
                             "d = _delete_\n"
                             "e =\n"
                             "f = inf\n"
                             "g = 12abc\n");
  const struct {
    const char* key;
    char type;
    double number;
  } cases[] = {{"a", 'f', 0.6}, {"b", 'f', -1000}, {"c", 's', 0}, {"d", 's', 0},
               {"e", 's', 0},   {"f", 's', 0},     {"g", 's', 0}};
  for (const auto& c : cases) {
    char value[128];
    char type = 'x';
    double number = 0;
    EXPECT_EQ(_ze_ld_8(file.Path(), "s", c.key, value, &type, &number, ""), 1) << c.key;
    EXPECT_EQ(type, c.type) << c.key;
    EXPECT_EQ(number, c.number) << c.key;
  }
}

TEST(KeyDataLookup, ValuesAreCutToTheBufferAtCharacterBoundaries) {
  // "é" takes two bytes; a buffer of 5 holds "ab" and half of it.
  zetest::ScopedKeyData file("cut.ini",
                             "[s]\nname = ab\xC3\xA9"
                             "cd\nnum = 123.456789\n");
  char small[5];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(_ze_ld_10(file.Path(), "s", "name", small, sizeof small - 1, ""), 1);
  EXPECT_STREQ(small, "ab");
  EXPECT_EQ(small[4], '#');

  // The type is that of the whole value, not of the part that fitted.
  char value[4];
  char type = 'x';
  double number = 0;
  EXPECT_EQ(_ze_ld_8(file.Path(), "s", "num", value, &type, &number, ""), 1);
  EXPECT_STREQ(value, "123");
  EXPECT_EQ(type, 'f');
  EXPECT_EQ(number, 123.456789);
}

TEST(KeyDataOpen, OpensAreCountedAndTheFirstContentsStay) {
  ASSERT_EQ(keydata_open_string("count.ini", "[a]\nk = 1\n"), 1);
  ASSERT_EQ(keydata_open_string("count.ini", "[b]\nk = 2\n"), 1);
  EXPECT_EQ(_ze_ld_27("count.ini", "b"), 0);
  EXPECT_EQ(_ze_ld_34("count.ini"), 1);
  EXPECT_EQ(_ze_ld_27("count.ini", "a"), 1) << "one open is left";
  EXPECT_EQ(_ze_ld_34("count.ini"), 1);
  EXPECT_EQ(_ze_ld_27("count.ini", "a"), 0);
  EXPECT_EQ(_ze_ld_34("count.ini"), 0);

  // A forgotten file is read anew, also by the texts of the look-up just
  // made before it was forgotten.
  ASSERT_EQ(keydata_open_string("count.ini", "[b]\nk = 2\n"), 1);
  EXPECT_EQ(_ze_ld_27("count.ini", "b"), 1);
  char value[16] = "";
  EXPECT_EQ(_ze_ld_10("count.ini", "b", "k", value, ""), 1);
  EXPECT_STREQ(value, "2");
  EXPECT_EQ(_ze_ld_34("count.ini"), 1);
  EXPECT_EQ(_ze_ld_10("count.ini", "b", "k", value, "none"), 0);
  EXPECT_STREQ(value, "none");
  ASSERT_EQ(keydata_open_string("count.ini", "[b]\nk = 3\n[c]\nk = 4\n"), 1);
  EXPECT_EQ(_ze_ld_10("count.ini", "b", "k", value, ""), 1);
  EXPECT_STREQ(value, "3");
  EXPECT_EQ(_ze_ld_10("count.ini", "C", "k", value, ""), 1);
  EXPECT_STREQ(value, "4");
  EXPECT_EQ(_ze_ld_10("count.ini", "b", "k", value, ""), 1);
  EXPECT_STREQ(value, "3");
  EXPECT_EQ(_ze_ld_34("count.ini"), 1);
}

TEST(KeyDataOpen, AnOpenFileIsNotReadAgain) {
  zetest::ScopedWorkDir dir;
  zetest::WriteFile("rules.ini", "[a]\nk = 1\n");
  ASSERT_EQ(_ze_ld_31("rules.ini"), 1);
  zetest::WriteFile("rules.ini", "[b]\nk = 1\n");
  ASSERT_EQ(_ze_ld_31("rules.ini"), 1);
  EXPECT_EQ(_ze_ld_27("rules.ini", "a"), 1);
  EXPECT_EQ(_ze_ld_34("rules.ini"), 1);
  EXPECT_EQ(_ze_ld_34("rules.ini"), 1);
}

// An exception between the open and the close still closes: the file is
// read anew by the next open, as it is then.
TEST(KeyDataOpen, AnOwnerClosesOnEveryPathSoTheNextOpenReadsTheFileAgain) {
  zetest::ScopedWorkDir dir;
  zetest::WriteFile("rules.ini", "[a]\nk = 1\n");
  EXPECT_THROW(
      {
        const KeydataOpen open("rules.ini");
        ASSERT_TRUE(open.IsOpen());
        throw std::runtime_error("a fault half way through the job");
      },
      std::runtime_error);
  zetest::WriteFile("rules.ini", "[b]\nk = 1\n");
  {
    KeydataOpen open("rules.ini");
    ASSERT_TRUE(open.IsOpen());
    EXPECT_EQ(_ze_ld_27(open.Path(), "b"), 1);
    EXPECT_EQ(_ze_ld_27(open.Path(), "a"), 0);
    EXPECT_EQ(open.Close(), 1);
    EXPECT_EQ(open.Close(), 0);  // closed once only
  }
  EXPECT_EQ(_ze_ld_27("rules.ini", "b"), 0);
  EXPECT_FALSE(KeydataOpen("missing.ini").IsOpen());
}

// kRules: "[HE 2]" on line 1, "CPHEATTRANSFERAREA = 0.7" on line 5,
// "[Other]" on 6, "[he 2]" again on 8, "K2 = 5" on 10.
TEST(KeyDataLines, SectionsAndKeysTellWhereTheFileWritesThem) {
  zetest::ScopedKeyData file("rules.ini", kRules);
  EXPECT_EQ(keydata_line(file.Path(), "he 2", nullptr), 1);
  EXPECT_EQ(keydata_line(file.Path(), "Other", nullptr), 6);
  EXPECT_EQ(keydata_line(file.Path(), "HE 2", "CpTubeOutsideDiameter"), 3);
  EXPECT_EQ(keydata_line(file.Path(), "HE 2", "cpheattransferarea"), 5);  // the value that counts
  EXPECT_EQ(keydata_line(file.Path(), "HE 2", "k2"), 10);
  EXPECT_EQ(keydata_line(file.Path(), "HE 2", "none"), 0);
  EXPECT_EQ(keydata_line(file.Path(), "none", nullptr), 0);
  EXPECT_EQ(keydata_line("not-open.ini", "HE 2", nullptr), 0);
  EXPECT_EQ(keydata_sections(file.Path()), (std::vector<std::string>{"HE 2", "Other"}));
  EXPECT_TRUE(keydata_sections("not-open.ini").empty());
  // Every line of a key given again, in any case and in the section given
  // again, the one that counts last.
  EXPECT_EQ(keydata_key_lines(file.Path(), "he 2", "CpHeatTransferArea"), (std::vector<int>{2, 5}));
  EXPECT_EQ(keydata_key_lines(file.Path(), "HE 2", "k2"), (std::vector<int>{4, 10}));
  EXPECT_EQ(keydata_key_lines(file.Path(), "HE 2", "k3"), (std::vector<int>{9}));
  EXPECT_TRUE(keydata_key_lines(file.Path(), "HE 2", "none").empty());
  EXPECT_TRUE(keydata_key_lines("not-open.ini", "HE 2", "k2").empty());
}

}  // namespace
