// The card limits record: its open and close, the two sets of items, the
// limit checks, and NB32 cards held at their limits.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "keydata32.h"

namespace {

using zetest::Card;
using zetest::CardJob;
using zetest::Padded;

constexpr const char* kLimitsPath = "limits.txt";
constexpr const char* kLimits = R"([NB32]
diameter = 1, 48, 2.5, NOMINAL, 25, 1200, 60, METRIC
length = , 500, , , abc, 900, 7,
)";

struct LimitCase {
  const char* units;
  const char* key;
  double oldValue;
  double newValue;
  int result;
  double after;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << c.units << " " << c.key << " " << c.oldValue << " -> " << c.newValue;
}

class CheckLimitsTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CheckLimitsTest, HoldsTheValue) {
  const LimitCase& c = GetParam();
  zetest::CapturedMessages messages;
  zetest::ScopedKeyData file(kLimitsPath, kLimits);
  CCardLimits limits(kLimitsPath, c.units);
  double value = c.newValue;
  EXPECT_EQ(limits.CheckLimits("NB32", c.key, c.oldValue, &value), c.result);
  EXPECT_EQ(value, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, CheckLimitsTest,
    ::testing::Values(
        // I-P: 1 to 48.
        LimitCase{"I-P", "diameter", 5, 10, 1, 10}, LimitCase{"i-p", "diameter", 10, 48, 1, 48},
        LimitCase{"I-P", "diameter", 10, 1, 1, 1}, LimitCase{"I-P", "diameter", 1, 0.5, 0, 1},
        LimitCase{"I-P", "diameter", 0.8, 0.5, 0, 0.5}, LimitCase{"I-P", "diameter", 48, 54, 0, 48},
        LimitCase{"I-P", "diameter", 50, 60, 0, 60},
        // Other units: 25 to 1200.
        LimitCase{"METRIC", "diameter", 900, 1300, 0, 1200},
        LimitCase{"METRIC", "diameter", 30, 20, 0, 25},
        LimitCase{"METRIC", "diameter", 30, 48, 1, 48},
        // An empty item, or one that is not a number, is no limit.
        LimitCase{"I-P", "length", 10, 0.01, 1, 0.01}, LimitCase{"I-P", "length", 400, 600, 0, 500},
        LimitCase{"METRIC", "length", 10, -5, 1, -5},
        LimitCase{"METRIC", "length", 800, 950, 0, 900},
        // No such key or section: every value is within limits.
        LimitCase{"I-P", "width", 10, 1e9, 1, 1e9}));

TEST(CardLimitsTest, NoSuchSectionPassesEveryValue) {
  zetest::ScopedKeyData file(kLimitsPath, kLimits);
  CCardLimits limits(kLimitsPath, "I-P");
  double value = 1e9;
  EXPECT_EQ(limits.CheckLimits("LIB", "diameter", 1, &value), 1);
  EXPECT_EQ(value, 1e9);
}

TEST(CardLimitsTest, LookupNumberGivesTheNumberAndTheTextOfTheUnitsSet) {
  zetest::ScopedKeyData file(kLimitsPath, kLimits);
  struct Lookup {
    const char* units;
    const char* section;
    const char* key;
    int result;
    double number;
    const char* text;
  };
  const Lookup lookups[] = {
      {"I-P", "NB32", "diameter", 1, 2.5, "NOMINAL"},
      {"METRIC", "nb32", "DIAMETER", 1, 60, "METRIC"},
      {"I-P", "NB32", "length", 0, -1, ""},  // no number item
      {"METRIC", "NB32", "length", 1, 7, ""},
      {"I-P", "NB32", "width", 0, -1, "untouched"},
      {"I-P", "U06", "diameter", 0, -1, "untouched"},
  };
  for (const Lookup& l : lookups) {
    SCOPED_TRACE(std::string(l.units) + " " + l.section + " " + l.key);
    CCardLimits limits(kLimitsPath, l.units);
    double number = -1;
    char text[128] = "untouched";
    EXPECT_EQ(limits.LookupNumber(l.section, l.key, &number, text), l.result);
    EXPECT_EQ(number, l.number);
    EXPECT_STREQ(text, l.text);
  }
}

TEST(CardLimitsTest, TheConstructorOpensTheFileAndTheDestructorClosesIt) {
  zetest::ScopedWorkDir dir;
  zetest::CapturedMessages messages;
  zetest::WriteFile(dir.Path() / kLimitsPath, kLimits);
  {
    CCardLimits limits(kLimitsPath, "I-P");
    EXPECT_EQ(limits.IsOpen(), 1);
    EXPECT_STREQ(limits.m_szPath, kLimitsPath);
    EXPECT_STREQ(limits.m_szUnits, "I-P");
    EXPECT_EQ(_ze_ld_27(kLimitsPath, "NB32"), 1);
  }
  EXPECT_EQ(_ze_ld_27(kLimitsPath, "NB32"), 0);
  EXPECT_TRUE(messages.Lines().empty()) << messages.Joined();
}

TEST(CardLimitsTest, AFileThatCannotBeOpenedIsToldAndPassesEveryValue) {
  zetest::ScopedWorkDir dir;
  // A path longer than the record holds would be cut to another file's.
  const std::string longPath = std::string(300, 'x') + ".txt";
  zetest::ScopedKeyData longFile(longPath, kLimits);
  for (const std::string& path : {std::string("nowhere.txt"), longPath}) {
    zetest::CapturedMessages messages;
    {
      CCardLimits limits(path.c_str(), "I-P");
      EXPECT_EQ(limits.IsOpen(), 0);
      double value = 1e9;
      EXPECT_EQ(limits.CheckLimits("NB32", "diameter", 1, &value), 1);
      EXPECT_EQ(value, 1e9);
    }
    // Nothing to close for a record that did not open.
    EXPECT_EQ(messages.Lines(), std::vector<std::string>{"File: " + path + " cannot be opened"});
  }
}

TEST(CardLimitsTest, AFileThatCannotBeClosedIsTold) {
  zetest::CapturedMessages messages;
  zetest::ScopedKeyData file(kLimitsPath, kLimits);
  {
    CCardLimits limits(kLimitsPath, "I-P");
    ASSERT_EQ(limits.IsOpen(), 1);
    // Both opens, the record's and the fixture's, given up under it.
    _ze_ld_34(kLimitsPath);
    _ze_ld_34(kLimitsPath);
  }
  EXPECT_EQ(messages.Lines(), std::vector<std::string>{"File: limits.txt cannot be closed"});
}

TEST(CardLimitsTest, PipeCardsAreHeldAtTheirLimits) {
  CardJob job({});
  zetest::ScopedKeyData file(kLimitsPath, kLimits);
  CCardLimits limits(kLimitsPath, "I-P");
  job.ctx.m_pCardLimits = &limits;
  // 30 x 3^0.5 is 52.0, which snaps to 54, beyond 48; 400 x 3^0.3 is 556,
  // beyond 500. A diameter of 12 scales to 20.8 and snaps to 24, within.
  const std::string cards[] = {Card("NB32", {{9, "30"}, {13, "400"}}),
                               Card("NB32", {{9, "12"}, {13, "10"}})};
  const std::string expected[] = {Padded(Card("NB32", {{9, "48.0"}, {13, "500."}})),
                                  Padded(Card("NB32", {{9, "24.0"}, {13, "13.9"}}))};
  for (int i = 0; i < 2; ++i) {
    char oldCard[512];
    char newCard[512];
    text_copy(oldCard, cards[i]);
    job.ctx.ScaleEachCard(oldCard, newCard, 3);
    EXPECT_EQ(std::string(newCard), expected[i]);
  }
  EXPECT_EQ(
      job.Errors(),
      "\n Pipe Diameter scaled value is beyond limit. Original value      30.00 is retained.\n"
      "\nPipe Length scaled value is beyond limit. Original value     400.00 is retained.\n");
  EXPECT_EQ(job.ctx.m_nErrors, 2);
  job.ctx.m_pCardLimits = nullptr;
}

// Each field held at a card limit is told, at the minimum or the maximum,
// with the law's value and the limit, just before the decision of the card
// it belongs to.
TEST(CardLimitsTest, AHeldFieldIsToldBeforeItsCard) {
  struct Recorder : IzeScaleObserver {
    std::vector<std::string> seen;
    void Decided(const ZeDecision& d) override {
      std::string line =
          std::to_string(static_cast<int>(d.status)) + " " + std::string(d.attribute) + " " +
          (d.before.hasNumber ? std::to_string(d.before.number) : std::string(d.before.text)) +
          " -> " + (d.after.hasNumber ? std::to_string(d.after.number) : std::string("text"));
      if (d.hasLaw) line += " law " + std::to_string(d.lawValue);
      if (d.hasLimit) line += " limit " + std::to_string(d.limit);
      seen.push_back(line);
    }
  } recorder;
  CardJob job({});
  zetest::ScopedKeyData file(kLimitsPath, kLimits);
  CCardLimits limits(kLimitsPath, "I-P");
  job.ctx.m_pCardLimits = &limits;
  job.ctx.m_pObserver = &recorder;
  // 30 snaps to 54, above 48; 2 x 0.01^0.3 is 0.502, which snaps to 0.5,
  // below 1; the old value 0.8 below it too is left as the law gave it.
  const std::string cards[] = {Card("NB32", {{9, "30"}, {13, "20"}}),
                               Card("NB32", {{9, "2"}, {13, "20"}}),
                               Card("NB32", {{9, "0.8"}, {13, "20"}})};
  const double factors[] = {3, 0.01, 0.01};
  for (int i = 0; i < 3; ++i) {
    char oldCard[512];
    char newCard[512];
    text_copy(oldCard, cards[i]);
    job.ctx.ScaleEachCard(oldCard, newCard, factors[i]);
  }
  const auto held = [](int status, const char* rest) { return std::to_string(status) + rest; };
  const int max = static_cast<int>(ZeDecisionStatus::kHeldMax);
  const int min = static_cast<int>(ZeDecisionStatus::kHeldMin);
  const std::string scaled = std::to_string(static_cast<int>(ZeDecisionStatus::kScaled)) + "  ";
  EXPECT_EQ(recorder.seen,
            (std::vector<std::string>{
                held(max, " diameter 30.000000 -> 48.000000 law 54.000000 limit 48.000000"),
                scaled + cards[0] + " -> text",
                held(min, " diameter 2.000000 -> 1.000000 law 0.500000 limit 1.000000"),
                scaled + cards[1] + " -> text",
                held(min, " diameter 0.800000 -> 0.500000 law 0.500000 limit 1.000000"),
                scaled + cards[2] + " -> text",
            }));
  job.ctx.m_pObserver = nullptr;
  job.ctx.m_pCardLimits = nullptr;
}

}  // namespace
