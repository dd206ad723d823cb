// The card rule through the three card methods: which cards are scaled,
// the columns of each field, the law, the further steps and the records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "card_fixture.h"

namespace {

using zetest::Card;
using zetest::CardJob;
using zetest::CardRecord;
using zetest::Padded;

// Drives CzeScale's three card methods with one card at a time and compares the rebuilt card, the
// return value, the report and the error text. A RuleCase names its method through this enum,
// Apply turns that into the call, and the parameterised test runs the same checks on each row of
// RuleCases. The plain tests after it take ScaleEachCard through what the table leaves out: a
// result too wide for its field, one that is not finite, a two-byte character and an overlong
// card. Each test builds its own CardJob, so report and error text are not shared.
enum class Method { Each, Y1, U };

// One row of the table. The old card goes in unpadded; the new one is padded by the test, since
// the methods fill it to 79 characters whether or not they scale anything.
struct RuleCase {
  const char* title;
  Method method;
  const char* units;
  double factor;
  std::string oldCard;
  std::string newCard;  // before the padding to 79
  // False demands an empty report, not merely an unchanged card. A card of the right kind whose
  // fields cannot be read is still true.
  bool recorded;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RuleCase; without it a failure would show the struct as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.title; }

// Component card values are cut to the field, not rounded: 100 x 2^0.6 is 151.5717, and seven
// columns keep 151.571. The 1 card's middle field follows the factor itself, 10 x 2 = 20. NB32
// diameters take 2^0.5 (2 gives 2.83, then the size 3) and lengths 2^0.3 (100 gives 123.1, written
// as 123 with a point).
std::vector<RuleCase> RuleCases() {
  return {
      {"LIB: three fields, the third read from its six columns alone", Method::Each, "I-P", 2,
       Card("LIB", {{16, "100"}, {23, "10"}, {30, "7"}, {31, "50"}}),
       Card("LIB", {{16, "151.571"}, {23, "15.1571"}, {30, "7"}, {31, "75.785"}}), true},
      {"lib in lower case", Method::Each, "I-P", 2, Card("lib", {{16, "100"}}),
       Card("lib", {{16, "151.571"}}), true},
      {"NB32 in inches: 2.83 snaps to 3, the length rounds to 123", Method::Each, "I-P", 2,
       Card("NB32", {{9, "2.0"}, {13, "100"}}), Card("NB32", {{9, "3.00"}, {13, "123."}}), true},
      {"NB32 in millimetres: 70.7 snaps to 80", Method::Each, "METRIC", 2,
       Card("nb32", {{9, "50"}}), Card("nb32", {{9, "80.0"}}), true},
      {"NB32 above the last size keeps its scaled value", Method::Each, "I-P", 2,
       Card("NB32", {{9, "100"}}), Card("NB32", {{9, "141."}}), true},
      {"blank and non-numeric fields stay, the card is still recorded", Method::Each, "I-P", 2,
       Card("LIB", {{16, "ABC"}, {31, "1.2.3"}}), Card("LIB", {{16, "ABC"}, {31, "1.2.3"}}), true},
      {"an area card among component cards is only extended", Method::Each, "I-P", 2,
       Card("U06", {{41, "100"}}), Card("U06", {{41, "100"}}), false},
      {"the 1 card: three fields", Method::Y1, "I-P", 2,
       Card("1", {{21, "10"}, {29, "10"}, {36, "10"}}),
       Card("1", {{21, "15.15716"}, {29, "20.0000"}, {36, "15.1571"}}), true},
      {"a card that is no 1 card is only extended", Method::Y1, "I-P", 2, Card("2", {{21, "10"}}),
       Card("2", {{21, "10"}}), false},
      {"U06", Method::U, "I-P", 2, Card("U06", {{41, "100"}}), Card("U06", {{41, "123."}}), true},
      {"u07 in lower case", Method::U, "I-P", 2, Card("u07", {{41, "100"}}),
       Card("u07", {{41, "123."}}), true},
      {"U10: values below 1 become 1", Method::U, "I-P", 0.1, Card("U10", {{17, "1.0"}, {22, "1"}}),
       Card("U10", {{17, "1.000"}, {22, "1.000"}}), true},
      {"U10 at or above 1", Method::U, "I-P", 2, Card("U10", {{17, "100"}, {22, "10"}}),
       Card("U10", {{17, "123.0"}, {22, "12.30"}}), true},
      {"a component card among area cards is only extended", Method::U, "I-P", 2,
       Card("LIB", {{16, "100"}}), Card("LIB", {{16, "100"}}), false},
      {"nothing outside the fields changes", Method::Each, "I-P", 2,
       Card("NB32XYZW", {{9, "2"}, {13, "100"}, {17, "TAIL 123"}}),
       Card("NB32XYZW", {{9, "3.00"}, {13, "123."}, {17, "TAIL 123"}}), true},
  };
}

class CardRuleTest : public ::testing::TestWithParam<RuleCase> {};

int Apply(CzeScale& ctx, Method method, char* oldCard, char* newCard, double factor) {
  switch (method) {
    case Method::Each:
      return ctx.ScaleEachCard(oldCard, newCard, factor);
    case Method::Y1:
      return ctx.ScaleY1Card(oldCard, newCard, factor);
    case Method::U:
      return ctx.ScaleUCards(oldCard, newCard, factor);
  }
  // Reached only by a value outside the enum; it differs from the expected 1, so such a row fails.
  return -1;
}

TEST_P(CardRuleTest, RebuildsTheCard) {
  const RuleCase& c = GetParam();
  CardJob job({});
  // The units choose the sizes a diameter snaps to, so they have to be set before the call.
  text_copy(job.ctx.m_szUnits, c.units);
  const std::string before = job.ReportAfterTime();
  char oldCard[512];
  char newCard[512];
  text_copy(oldCard, c.oldCard);
  EXPECT_EQ(Apply(job.ctx, c.method, oldCard, newCard, c.factor), 1);
  EXPECT_EQ(std::string(newCard), Padded(c.newCard));
  // The input buffer has to come through the call unchanged.
  EXPECT_EQ(std::string(oldCard), c.oldCard);
  EXPECT_EQ(job.ReportAfterTime(), c.recorded ? CardRecord(c.oldCard, Padded(c.newCard)) : "");
  EXPECT_EQ(job.Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Cards, CardRuleTest, ::testing::ValuesIn(RuleCases()));

TEST(CardFieldTest, AValueWiderThanItsFieldKeepsTheOldTextAndIsReported) {
  CardJob job({});
  // 9000 x 10^0.3 rounds to 18000, which four columns cannot hold; 12
  // fits.
  const std::string card = Card("NB32", {{9, "12"}, {13, "9000"}});
  char oldCard[512];
  char newCard[512];
  text_copy(oldCard, card);
  // 12 x 10^0.5 is 37.9 and snaps to 42.0, so the diameter changes although the length beside it
  // is refused.
  job.ctx.ScaleEachCard(oldCard, newCard, 10);
  EXPECT_EQ(std::string(newCard), Padded(Card("NB32", {{9, "42.0"}, {13, "9000"}})));
  EXPECT_EQ(job.Errors(), "\nCard " + card +
                              ": scaled value 18000.000000 does not fit in columns 13-16. "
                              "Original value 9000 is retained.\n");
  EXPECT_EQ(job.ctx.m_nErrors, 1);
  // A refused field does not keep its card out of the report.
  EXPECT_EQ(job.ReportAfterTime(), CardRecord(card, newCard));
}

TEST(CardFieldTest, AValueWithoutAFiniteResultKeepsTheOldText) {
  CardJob job({});
  const std::string card = Card("LIB", {{16, "100"}});
  char oldCard[512];
  char newCard[512];
  text_copy(oldCard, card);
  // A negative factor has no power of 0.6.
  job.ctx.ScaleEachCard(oldCard, newCard, -2);
  EXPECT_EQ(std::string(newCard), Padded(card));
  // How a non-finite number prints depends on the C library, so the match begins after it.
  EXPECT_NE(job.Errors().find("does not fit in columns 16-22. Original value 100 is retained."),
            std::string::npos)
      << job.Errors();
}

TEST(CardFieldTest, ColumnsCountCharacters) {
  CardJob job({});
  // "É" takes two bytes; the field still starts at the 16th character.
  const std::string card = "LIB É" + std::string(10, ' ') + "100";
  char oldCard[512];
  char newCard[512];
  text_copy(oldCard, card);
  // Counting bytes would start the field one place early, on the blank before 100. The expected 5
  // + 10 + 7 + 57 characters make up the 79, in 80 bytes.
  job.ctx.ScaleEachCard(oldCard, newCard, 2);
  EXPECT_EQ(std::string(newCard),
            "LIB É" + std::string(10, ' ') + "151.571" + std::string(57, ' '));
}

TEST(CardFieldTest, ACardLongerThanTheBufferIsRefused) {
  CardJob job({});
  std::string card = "LIB" + std::string(600, ' ');
  // The text already in the buffer shows that a refusal empties the new card and does not just
  // leave it alone.
  char newCard[512] = "left over";
  EXPECT_EQ(job.ctx.ScaleEachCard(card.data(), newCard, 2), 0);
  EXPECT_STREQ(newCard, "");
  EXPECT_EQ(job.ReportAfterTime(), "");
}

}  // namespace
