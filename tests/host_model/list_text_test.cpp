// List texts, texts and text lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zelist.h"

namespace {

using Items = std::vector<std::string>;

struct ListCase {
  const char* text;
  Items items;
};

const ListCase kLists[] = {
    {"", {}},
    {"   ", {}},
    {"a", {"a"}},
    {"0.6, _pipe_diameter_", {"0.6", "_pipe_diameter_"}},
    {"HE 2, \"HE 9\", RB 1", {"HE 2", "HE 9", "RB 1"}},
    {"a,,b", {"a", "", "b"}},
    {"  a  ,\tb\t", {"a", "b"}},
    {"\"x, y\", z", {"x, y", "z"}},
    {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
    {"\"  padded  \"", {"  padded  "}},
    {"12\" pipe, 3", {"12\" pipe", "3"}},
    {"\"\"", {""}},
    {",", {""}},
    {", a", {"", "a"}},
    {"a,", {"a"}},
    {"a,,", {"a", ""}},
    {"\"unclosed, b", {"unclosed, b"}},
    {"\"a\" tail, b", {"a tail", "b"}},
};

TEST(ListText, SplitsIntoItems) {
  for (const ListCase& c : kLists) EXPECT_EQ(list_split(c.text), c.items) << c.text;
}

TEST(ListText, PoppingItemsOneByOneGivesTheSameItems) {
  for (const ListCase& c : kLists) {
    char list[256];
    std::strcpy(list, c.text);
    Items popped;
    char item[128];
    while (list_pop_first(list, item)) popped.emplace_back(item);
    EXPECT_EQ(popped, c.items) << c.text;
    EXPECT_STREQ(list, "") << c.text;
    EXPECT_STREQ(item, "") << c.text;
  }
}

TEST(ListText, PopLeavesExactlyTheRemainingItems) {
  const std::pair<const char*, const char*> cases[] = {
      {"0.6, _pipe_diameter_", "_pipe_diameter_"},
      {"HE 2, \"HE 9\", RB 1", "\"HE 9\", RB 1"},
      {"_delete_", ""},
      {"a ,   b  c , d", "b  c , d"},
      {"\"x, y\" ,z", "z"},
  };
  for (const auto& [text, rest] : cases) {
    char list[64];
    std::strcpy(list, text);
    char item[32];
    EXPECT_EQ(list_pop_first(list, item), 1) << text;
    EXPECT_STREQ(list, rest) << text;
  }
}

TEST(ListText, PoppedItemsAreCutToTheirBuffer) {
  char list[64] = "Größe, b";
  char item[4];
  EXPECT_EQ(list_pop_first(list, item), 1);
  EXPECT_STREQ(item, "Gr");  // "ö" does not fit whole
  EXPECT_STREQ(list, "b");
  char none[64] = "a";
  EXPECT_EQ(list_pop_first(none, nullptr, 0), 1);
  EXPECT_EQ(list_pop_first(nullptr, item, sizeof item), 0);
  EXPECT_STREQ(item, "");
}

TEST(ListText, JoinQuotesOnlyWhereNeededAndSplitsBack) {
  const std::pair<Items, const char*> cases[] = {
      {{"12.5", "FEET"}, "12.5, FEET"},
      {{"a", "", "b"}, "a, , b"},
      {{"a", ""}, "a, \"\""},
      {{""}, "\"\""},
      {{"x, y", "say \"hi\"", " pad"}, "\"x, y\", say \"hi\", \" pad\""},
      {{"\"quoted\""}, "\"\"\"quoted\"\"\""},
      {{}, ""},
  };
  for (const auto& [items, text] : cases) {
    EXPECT_EQ(list_join(items), text);
    EXPECT_EQ(list_split(list_join(items)), items) << text;
  }
}

TEST(ListText, SublistsHoldEveryItemOfTheOther) {
  struct Case {
    const char* list;
    const char* other;
    int result;
  };
  const Case cases[] = {
      {"HE 2, HE 9, RB 1", "RB 1, HE 2", 1},
      {"HE 2, HE 9", "HE 2, RB 1", 0},
      {"HE 2", "", 1},
      {"", "", 1},
      {"", "a", 0},
      {"\"a,b\", c", "\"a,b\"", 1},
      {"a,b", "\"a,b\"", 0},
      {"HE 2", "he 2", 0},
      {nullptr, nullptr, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_is_sublist(c.list, c.other), c.result)
        << (c.list ? c.list : "null") << " / " << (c.other ? c.other : "null");
  }
}

TEST(Texts, CompareTrimAndCut) {
  CzeString text("CpTotalCost");
  EXPECT_EQ(text.Compare("CpTotalCost", 0), 0);
  EXPECT_NE(text.Compare("cptotalcost", 0), 0);
  EXPECT_EQ(text.Compare("cptotalcost", 1), 0);
  EXPECT_LT(text.Compare("CpTotalCostX", 0), 0);
  EXPECT_NE(text.Compare(nullptr, 0), 0);
  EXPECT_EQ(text.ReverseFind('o'), 8);
  EXPECT_EQ(text.ReverseFind('z'), -1);
  EXPECT_EQ(text.GetLength(), 11);

  text.SetAt(2, 'X');
  EXPECT_STREQ(text.Text(), "CpXotalCost");
  text.SetAt(5, '\0');
  EXPECT_STREQ(text.Text(), "CpXot");
  text.SetAt(5, 'x');  // outside the text
  text.SetAt(-1, 'x');
  EXPECT_STREQ(text.Text(), "CpXot");

  const std::pair<const char*, const char*> zeros[] = {
      {"12.500000", "12.5"}, {"12.000000", "12."}, {"1200", "1200"},
      {"1.5e10", "1.5e10"},  {"0.0", "0."},        {"Rev 1.0", "Rev 1."},
  };
  for (const auto& [before, after] : zeros) {
    CzeString number(before);
    number.TrimTrailingZeroes();
    EXPECT_STREQ(number.Text(), after) << before;
  }
  CzeString blanks("12.5 \t\r\n");
  blanks.TrimRight();
  EXPECT_STREQ(blanks.Text(), "12.5");
}

TEST(Texts, ListsJoinIntoBoundedBuffers) {
  CStrList list;
  EXPECT_EQ(list.Append("480", 0), 1);
  EXPECT_EQ(list.AppendList("600, \"4,160\"", 0), 3);
  EXPECT_EQ(list.Items(), (Items{"480", "600", "4,160"}));
  EXPECT_STREQ(list.GetTextAt(2, nullptr).Text(), "4,160");
  EXPECT_STREQ(list.GetTextAt(3, nullptr).Text(), "");
  EXPECT_STREQ(list.GetTextAt(-1, nullptr).Text(), "");
  EXPECT_EQ(list.GetTextListLen("|"), 13);

  char buffer[32];
  EXPECT_EQ(list.GetTextList(buffer, sizeof buffer, "|"), 1);
  EXPECT_STREQ(buffer, "480|600|4,160");
  char small[6];
  EXPECT_EQ(list.GetTextList(small, sizeof small, "|"), 0);
  EXPECT_STREQ(small, "480|6");
  EXPECT_EQ(list.GetTextList(small, 0, "|"), 0);
  EXPECT_EQ(CStrList().GetTextListLen(", "), 0);
}

}  // namespace
