// The list rebuilds: every card of a list slot in order, the Y and 1
// handling of component cards, and the slot left alone where it holds no
// list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_fixture.h"

namespace {

using zetest::Card;
using zetest::CardJob;
using zetest::CardRecord;
using zetest::Padded;

const std::string kY = "Y  PUMP DATA";
const std::string kOne = Card("1", {{21, "10"}, {29, "10"}, {36, "10"}});
const std::string kOneScaled =
    Padded(Card("1", {{21, "15.15716"}, {29, "20.0000"}, {36, "15.1571"}}));
const std::string kLib = Card("LIB", {{16, "100"}});
const std::string kLibScaled = Padded(Card("LIB", {{16, "151.571"}}));

TEST(CardListsTest, AYCardComesBackAsItWasAndItsOneCardIsScaled) {
  CardJob job({kY, kOne, kOne, kLib, kY, kY, kOne, kY});
  CzeSlot slot = job.ComponentSlot();
  EXPECT_EQ(job.ctx.ScaleCards(slot, 2), 1);
  // A 1 card only counts directly after a Y card; "Y, Y, 1" scales it; a
  // Y card last in the list waits for nothing.
  EXPECT_EQ(CardJob::Items(slot), (std::vector<std::string>{kY, kOneScaled, Padded(kOne),
                                                            kLibScaled, kY, kY, kOneScaled, kY}));
  EXPECT_EQ(job.ReportAfterTime(), CardRecord(kOne, kOneScaled) + CardRecord(kLib, kLibScaled) +
                                       CardRecord(kOne, kOneScaled));
}

TEST(CardListsTest, AreaCardsGoThroughTheAreaCardRuleOnly) {
  const std::string u06 = Card("U06", {{41, "100"}});
  CardJob job({}, {u06, kY, kOne, kLib});
  CzeSlot slot = job.AreaSlot();
  EXPECT_EQ(job.ctx.ScaleAreaCards(slot, 2), 1);
  // No Y handling for area cards: each of the others is only extended.
  EXPECT_EQ(CardJob::Items(slot),
            (std::vector<std::string>{Padded(Card("U06", {{41, "123."}})), Padded(kY), Padded(kOne),
                                      Padded(kLib)}));
  EXPECT_EQ(job.ReportAfterTime(), CardRecord(u06, Padded(Card("U06", {{41, "123."}}))));
}

TEST(CardListsTest, AnEmptyListStaysEmptyAndNothingIsReported) {
  CardJob job({});
  CzeSlot slot = job.ComponentSlot();
  ASSERT_TRUE(slot.IsList());
  EXPECT_EQ(job.ctx.ScaleCards(slot, 2), 1);
  EXPECT_TRUE(slot.IsList());
  EXPECT_TRUE(CardJob::Items(slot).empty());
  EXPECT_EQ(job.ReportAfterTime(), "");
}

TEST(CardListsTest, SlotsWithoutAListAreLeftAlone) {
  CardJob job({kLib});
  CzeSlot invalid;
  EXPECT_EQ(job.ctx.ScaleCards(invalid, 2), 0);
  EXPECT_EQ(job.ctx.ScaleAreaCards(invalid, 2), 0);
  EXPECT_FALSE(invalid.IsValid());

  CzeSlot number = job.ComponentSlot("CpLength");
  EXPECT_EQ(job.ctx.ScaleCards(number, 2), 1);
  EXPECT_TRUE(number.IsNumber());
  EXPECT_EQ(number.Number(), 2.5);

  CzeSlot text = job.AreaSlot("CpNote");
  EXPECT_EQ(job.ctx.ScaleAreaCards(text, 2), 1);
  EXPECT_STREQ(text.Text(), "a text");
  EXPECT_EQ(job.ReportAfterTime(), "");
}

TEST(CardListsTest, ACardLongerThan511CharactersComesBackWhole) {
  const std::string longLib = "LIB" + std::string(12, ' ') + "100" + std::string(600, 'X');
  const std::string longY = "Y" + std::string(600, ' ');
  CardJob job({longLib, kLib, longY, kOne});
  CzeSlot slot = job.ComponentSlot();
  EXPECT_EQ(job.ctx.ScaleCards(slot, 2), 1);
  // A long Y card is still a Y card for the 1 card after it.
  EXPECT_EQ(CardJob::Items(slot),
            (std::vector<std::string>{longLib, kLibScaled, longY, kOneScaled}));
  EXPECT_EQ(job.ReportAfterTime(), CardRecord(kLib, kLibScaled) + CardRecord(kOne, kOneScaled));
}

TEST(CardListsTest, ACardOf511CharactersIsScaled) {
  const std::string card = Card("LIB", {{16, "100"}, {511, "Z"}});
  ASSERT_EQ(card.size(), 511u);
  CardJob job({card});
  CzeSlot slot = job.ComponentSlot();
  job.ctx.ScaleCards(slot, 2);
  EXPECT_EQ(CardJob::Items(slot),
            std::vector<std::string>{Card("LIB", {{16, "151.571"}, {511, "Z"}})});
}

}  // namespace
