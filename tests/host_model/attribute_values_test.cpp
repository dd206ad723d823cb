// Reading and writing attributes: number and text forms, the SetValue rules,
// names without regard to letter case, inheritance and the currency facet.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "sample_project.h"
#include "support/test_support.h"
#include "textnum32.h"
#include "zeapi.h"

namespace {

using Json = nlohmann::ordered_json;

class AttributeValues : public ::testing::Test {
 protected:
  AttributeValues()
      : project(zetest::LoadProject(zetest::kSampleProject)),
        component("HE 2 FLOAT    E-101", 1705, *project, 0) {}

  // The attribute as the saved file holds it.
  Json Saved(const char* name) const {
    const Json root = Json::parse(project->ToJson());
    return root["areas"][0]["components"][0]["attributes"].value(name, Json());
  }

  std::unique_ptr<CzeProject> project;
  CzeProjectObject component;
};

TEST_F(AttributeValues, NumbersReadWithTheirUnits) {
  struct Case {
    const char* name;
    int found;
    double number;
    const char* units;
  };
  const Case cases[] = {
      {"CpTubeLengthExtended", 1, 20.5, "FEET"},
      {"CpNumberShells", 1, 2, ""},
      {"CpDesignPressure", 1, 150, ""},  // a text that is a whole number
      {"CpBuriedConfiguration", 0, -1, "-"},
      {"CpCards", 0, -1, "-"},
      {"CpMissing", 0, -1, "-"},
  };
  for (const Case& c : cases) {
    double number = -1;
    char units[128] = "-";
    EXPECT_EQ(component.GetValue(c.name, number, units), c.found) << c.name;
    EXPECT_EQ(number, c.number) << c.name;
    EXPECT_STREQ(units, c.units) << c.name;
  }
  double number = 0;
  EXPECT_EQ(component.GetValue("CpTubeLengthExtended", number, nullptr), 1);
  EXPECT_EQ(number, 20.5);
}

TEST_F(AttributeValues, TextFormsAreListTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"CpTubeLengthExtended", "20.5, FEET"},
      {"CpNumberShells", "2"},
      {"CpTenth", "0.1"},
      {"CpTiny", "1e-07"},
      {"CpBig", "12345678901234567"},
      {"CpOddUnits", "3, \"A,B\""},
      {"CpBuriedConfiguration", "TYPE 1"},
      {"CpCards", "NB32    2.0 100, \"LIB, one\""},
  };
  for (const auto& [name, text] : cases) {
    char buffer[128] = "";
    EXPECT_EQ(component.GetValue(name, buffer), 1) << name;
    EXPECT_STREQ(buffer, text) << name;
    CzeString whole;
    EXPECT_EQ(component.GetValue(name, whole), 1) << name;
    EXPECT_STREQ(whole.Text(), text) << name;
  }
  CzeString none("kept");
  EXPECT_EQ(component.GetValue("CpMissing", none), 0);
  EXPECT_STREQ(none.Text(), "kept");
}

// GetTextHead gives what GetText and then list_pop_first give, for numbers
// with units that a list text must quote, texts, lists and buffers too
// small for the whole text or its first item. GetNumberHead gives the same,
// or the very number the first item reads as.
TEST(AttributeTextHead, IsTheTextFormWithItsFirstItemTakenOff) {
  const std::string longUnits(120, 'U');
  const std::string json = R"({"areas": [{"name": "AREA    A", "components": [
      {"name": "PUMP          P-1", "class": 1205, "attributes": {
        "Plain": {"value": 20.5, "units": "FEET"}, "Whole": 2, "Negative": -7,
        "Huge": 18446744073709551615, "MinusZero": -0.0, "Tiny": 1e-7,
        "Longest": {"value": -2.2250738585072014e-308, "units": "M"},
        "Lowest": -9223372036854775808, "Third": 0.33333333333333331,
        "Comma": {"value": 3, "units": "A,B"}, "Quote": {"value": 3, "units": "\"IN"},
        "InnerQuote": {"value": 3, "units": "I\"N"},
        "LeadingBlank": {"value": 3, "units": " IN"}, "TrailingTab": {"value": 3, "units": "IN\t"},
        "Nul": {"value": 3, "units": "I\u0000N"}, "Empty": {"value": 3, "units": ""},
        "Long": {"value": 1.25, "units": ")" +
                           longUnits + R"("},
        "Text": "TYPE 1", "Blank": " ", "List": ["NB32 2.0", "LIB, one"]}}]}]})";
  const auto project = zetest::LoadProject(json);
  CzeProjectObject component("PUMP          P-1", 1205, *project, 0);
  ASSERT_TRUE(component.IsValid());
  const char* names[] = {
      "Plain", "Whole",      "Negative",     "Huge",        "MinusZero", "Tiny",   "Comma",
      "Quote", "InnerQuote", "LeadingBlank", "TrailingTab", "Nul",       "Empty",  "Long",
      "Text",  "Blank",      "List",         "Missing",     "Longest",   "Lowest", "Third"};
  const std::pair<std::size_t, std::size_t> sizes[] = {{128, 128}, {3, 128}, {128, 6}, {128, 1}};
  for (const char* name : names) {
    for (const auto& [firstSize, restSize] : sizes) {
      char expectedFirst[128] = "-";
      char expectedRest[128] = "-";
      const int found = component.GetText(name, expectedRest, restSize);
      if (found) list_pop_first(expectedRest, expectedFirst, firstSize);
      char first[128] = "-";
      char rest[128] = "-";
      EXPECT_EQ(component.GetTextHead(name, first, firstSize, rest, restSize), found) << name;
      EXPECT_STREQ(first, expectedFirst) << name << " " << firstSize << " " << restSize;
      EXPECT_STREQ(rest, expectedRest) << name << " " << firstSize << " " << restSize;

      double number = -1;
      char numberFirst[128] = "-";
      char numberRest[128] = "-";
      const int head =
          component.GetNumberHead(name, &number, numberFirst, firstSize, numberRest, restSize);
      EXPECT_STREQ(numberRest, expectedRest) << name << " " << firstSize << " " << restSize;
      if (head == 2) {
        double read = 0;
        ASSERT_EQ(convert_todouble(expectedFirst, &read), 0) << name;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(number), std::bit_cast<std::uint64_t>(read)) << name;
        EXPECT_STREQ(numberFirst, "-") << name;
      } else {
        EXPECT_EQ(head, found) << name;
        EXPECT_STREQ(numberFirst, expectedFirst) << name << " " << firstSize << " " << restSize;
      }
    }
  }
  double number = 0;
  char item[4] = "-";
  char units[8] = "";
  EXPECT_EQ(component.GetNumberHead("Plain", &number, item, sizeof item, units, sizeof units), 1);
  EXPECT_STREQ(item, "20.");  // a first item that does not fit is cut, as GetTextHead cuts it
  char wide[32] = "-";
  char wideUnits[32] = "";
  EXPECT_EQ(component.GetNumberHead("Plain", &number, wide, 32, wideUnits, 32), 2);
  EXPECT_EQ(number, 20.5);
  EXPECT_STREQ(wideUnits, "FEET");
  char first[8] = "";
  char rest[32] = "";
  EXPECT_EQ(component.GetTextHead("Plain", first, sizeof first, rest, sizeof rest), 1);
  EXPECT_STREQ(first, "20.5");
  EXPECT_STREQ(rest, "FEET");
}

TEST_F(AttributeValues, ThirdsAndLargeNumbersReadInTheirShortestExactForm) {
  component.SetValue("CpX", 1.0 / 3.0, "", 0);
  char text[64];
  component.GetValue("CpX", text);
  EXPECT_STREQ(text, "0.3333333333333333");
  component.SetValue("CpX", 1e300, "", 0);
  component.GetValue("CpX", text);
  EXPECT_STREQ(text, "1e+300");
  EXPECT_EQ(std::stod(text), 1e300);
}

TEST_F(AttributeValues, TextsThatDoNotFitAreCutAtACharacterBoundary) {
  component.SetValue("CpNote", "Größe", 0);  // "ö" takes two bytes
  char small[4];
  EXPECT_EQ(component.GetValue("CpNote", small), 1);
  EXPECT_STREQ(small, "Gr");
  char units[3] = "";
  double number = 0;
  component.SetValue("CpLen", 1, "µm2", 0);
  EXPECT_EQ(component.GetValue("CpLen", number, units), 1);
  EXPECT_STREQ(units, "µ");
}

TEST_F(AttributeValues, NamesIgnoreLetterCaseAndKeepTheFileSpelling) {
  double number = 0;
  char units[16];
  EXPECT_EQ(component.GetValue("cptubelengthEXTENDED", number, units), 1);
  EXPECT_EQ(number, 20.5);

  EXPECT_EQ(component.SetValue("CPNUMBERSHELLS", 3, "", 0), 1);
  EXPECT_EQ(Saved("CpNumberShells"), Json(3));
  EXPECT_TRUE(Saved("CPNUMBERSHELLS").is_null());
  EXPECT_EQ(component.DeleteAttribute("cpnumbershells"), 1);
  EXPECT_TRUE(Saved("CpNumberShells").is_null());
}

TEST_F(AttributeValues, SetValueOfATextFollowsWhatTheAttributeHolds) {
  struct Case {
    const char* before;  // JSON of the attribute; empty: absent
    const char* text;
    const char* after;
  };
  const Case cases[] = {
      {R"({"value": 120, "units": "FEET"})", "150", R"({"value": 150, "units": "FEET"})"},
      {R"({"value": 120, "units": "FEET"})", " 1.5e2 ", R"({"value": 150, "units": "FEET"})"},
      {"2", "3.5", "3.5"},
      {R"({"value": 1500, "units": "USD", "currency": "USD"})", "1500.000000\nEUR",
       R"({"value": 1500, "units": "EUR", "currency": "USD"})"},
      {R"({"value": 120, "units": "FEET"})", "150\n", R"({"value": 150, "units": "FEET"})"},
      {"2", "1500.000000\r\nUSD", R"({"value": 1500, "units": "USD"})"},
      {R"({"value": 120, "units": "FEET"})", "about 150", R"("about 150")"},
      {R"({"value": 120, "units": "FEET"})", "150\nUSD\nEUR", R"("150\nUSD\nEUR")"},
      {R"("TYPE 1")", "150", R"("150")"},
      {R"("TYPE 1")", "150\nUSD", R"({"value": 150, "units": "USD"})"},
      {R"(["a", "b"])", "x", R"("x")"},
      {"", "150", R"("150")"},
      {"", "", R"("")"},
  };
  for (const Case& c : cases) {
    std::string json = R"({"areas": [{"name": "A", "attributes": {)";
    if (*c.before) json += std::string(R"("CpX": )") + c.before;
    json += "}}]}";
    auto one = zetest::LoadProject(json);
    CzeProjectObject area("A", kClassArea, *one, 0);
    EXPECT_EQ(area.SetValue("CpX", c.text, 0), 1) << c.before << " + " << c.text;
    const Json saved = Json::parse(one->ToJson())["areas"][0]["attributes"];
    EXPECT_EQ(saved["CpX"], Json::parse(c.after)) << c.before << " + " << c.text;
    EXPECT_EQ(saved.size(), 1u) << c.before << " + " << c.text;
  }
}

TEST_F(AttributeValues, SetValueOfANumberKeepsUnitsUnlessNewOnesAreGiven) {
  struct Case {
    const char* before;
    double number;
    const char* units;
    const char* after;
  };
  const Case cases[] = {
      {R"({"value": 120, "units": "FEET"})", 130, "", R"({"value": 130, "units": "FEET"})"},
      {R"({"value": 120, "units": "FEET"})", 130, nullptr, R"({"value": 130, "units": "FEET"})"},
      {R"({"value": 120, "units": "FEET"})", 39.6, "M", R"({"value": 39.6, "units": "M"})"},
      {R"({"value": 1, "units": "USD", "currency": "EUR", "note": "x"})", 2, "",
       R"({"value": 2, "units": "USD", "currency": "EUR", "note": "x"})"},
      {"2", 3, "", "3"},
      {"2", 3, "EA", R"({"value": 3, "units": "EA"})"},
      {R"("TYPE 1")", 5, "", "5"},
      {R"(["a"])", 1500.0, "USD", R"({"value": 1500, "units": "USD"})"},
      {"", -0.25, "KG", R"({"value": -0.25, "units": "KG"})"},
  };
  for (const Case& c : cases) {
    std::string json = R"({"areas": [{"name": "A", "attributes": {)";
    if (*c.before) json += std::string(R"("CpX": )") + c.before;
    json += "}}]}";
    auto one = zetest::LoadProject(json);
    CzeProjectObject area("A", kClassArea, *one, 0);
    EXPECT_EQ(area.SetValue("CpX", c.number, c.units, 0), 1) << c.before;
    const Json saved = Json::parse(one->ToJson())["areas"][0]["attributes"]["CpX"];
    EXPECT_EQ(saved, Json::parse(c.after)) << c.before;
  }
}

TEST_F(AttributeValues, NumbersTheFileCannotHoldAreRefused) {
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(component.SetValue("CpTubeLengthExtended", bad, "M", 0), 0);
    EXPECT_EQ(component.SetValue("CpNew", bad, "", 0), 0);
  }
  EXPECT_EQ(Saved("CpTubeLengthExtended"), Json::parse(R"({"value": 20.5, "units": "FEET"})"));
  EXPECT_TRUE(Saved("CpNew").is_null());
  EXPECT_FALSE(project->IsModified());
  EXPECT_EQ(component.SetValue(std::string(128, 'a').c_str(), 1, "", 0), 0);
}

TEST_F(AttributeValues, NewAttributesGoAfterTheOthersAndStayFindable) {
  EXPECT_EQ(component.SetValue("CpZeta", 1, "", 0), 1);
  EXPECT_EQ(component.SetValue("CpAlpha", "a", 0), 1);
  const Json root = Json::parse(project->ToJson());
  const Json& attributes = root["areas"][0]["components"][0]["attributes"];
  std::vector<std::string> names;
  for (const auto& member : attributes.items()) names.push_back(member.key());
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "CpZeta");
  EXPECT_EQ(names.back(), "CpAlpha");

  // An object with no attributes yet gets its first one.
  CzeProjectObject storage("AREA    STORAGE", kClassArea, *project, 0);
  EXPECT_EQ(storage.SetValue("CpAreaLength", 5, "M", 0), 1);
  double number = 0;
  char units[8];
  EXPECT_EQ(storage.GetValue("cpArealength", number, units), 1);
  EXPECT_EQ(number, 5);
  EXPECT_STREQ(units, "M");
}

TEST_F(AttributeValues, DeletingKeepsTheOtherAttributesFindable) {
  EXPECT_EQ(component.DeleteAttribute("CpNumberShells"), 1);  // the first one
  EXPECT_EQ(component.DeleteAttribute("CpNumberShells"), 0);
  EXPECT_EQ(component.DeleteSlots("CpTenth"), 1);
  double number = 0;
  char units[8];
  EXPECT_EQ(component.GetValue("CpNumberShells", number, units), 0);
  EXPECT_EQ(component.GetValue("CpBig", number, units), 1);  // the last one
  EXPECT_EQ(number, 12345678901234567.0);
  EXPECT_EQ(component.GetValue("CpTubeLengthExtended", number, units), 1);
  EXPECT_EQ(number, 20.5);
  EXPECT_TRUE(project->IsModified());
}

TEST_F(AttributeValues, InheritedAttributesAreReadOnlyThroughInheritance) {
  double number = 0;
  char units[16] = "";
  EXPECT_EQ(component.GetValue("CpParentFlow", number, units), 0);
  EXPECT_EQ(component.GetValueWithInheritance("CpParentFlow", number, units, 0), 1);
  EXPECT_EQ(number, 50);
  EXPECT_STREQ(units, "LB/H");
  // The object's own attribute comes first.
  EXPECT_EQ(component.GetValueWithInheritance("cpnumbershells", number, units, 0), 1);
  EXPECT_EQ(number, 2);
  // Writes go to the object itself.
  component.SetValue("CpParentFlow", 100, "LB/H", 0);
  EXPECT_EQ(component.GetValue("CpParentFlow", number, units), 1);
  EXPECT_EQ(number, 100);
  const Json root = Json::parse(project->ToJson());
  EXPECT_EQ(root["areas"][0]["components"][0]["inherited"]["CpParentFlow"]["value"], Json(50));
}

TEST_F(AttributeValues, SlotsCopyValuesOutAndBack) {
  CzeSlot slot(nullptr, 0);
  EXPECT_EQ(component.GetValue("CpTubeLengthExtended", slot), 1);
  EXPECT_TRUE(slot.IsValid() && slot.IsNumber() && slot.HasUnits());
  EXPECT_EQ(slot.Number(), 20.5);
  EXPECT_STREQ(slot.Units(), "FEET");
  EXPECT_STREQ(slot.Text(), "20.5, FEET");
  EXPECT_DOUBLE_EQ(slot.GetValueInUnits("INCH"), 246);
  EXPECT_EQ(slot.GetValueInUnits("NO SUCH UNITS"), 20.5);

  EXPECT_EQ(component.GetValue("CpCards", slot), 1);
  EXPECT_TRUE(slot.IsList());
  EXPECT_EQ(slot.List().Items(), (std::vector<std::string>{"NB32    2.0 100", "LIB, one"}));
  EXPECT_EQ(slot.GetValueInUnits("FEET"), 0);

  EXPECT_EQ(component.GetValue("CpBuriedConfiguration", slot), 1);
  EXPECT_TRUE(slot.IsText());
  EXPECT_STREQ(slot.Text(), "TYPE 1");
  EXPECT_EQ(slot.GetValueInUnits("FEET"), 0);

  // A text that is one number reads as that number, without units.
  component.SetValue("CpTextLength", " 0.75 ", 0);
  EXPECT_EQ(component.GetValue("CpTextLength", slot), 1);
  EXPECT_TRUE(slot.IsText());
  EXPECT_EQ(slot.GetValueInUnits("FEET"), 0.75);

  EXPECT_EQ(component.GetValue("CpMissing", slot), 0);
  EXPECT_FALSE(slot.IsValid());

  // A slot written back under another name.
  component.GetValue("CpTubeLengthExtended", slot);
  EXPECT_EQ(component.SetValue("CpCopy", slot, 0), 1);
  component.GetValue("CpCards", slot);
  EXPECT_EQ(component.SetValue("CpCardsCopy", slot, 0), 1);
  EXPECT_EQ(Saved("CpCopy"), Json::parse(R"({"value": 20.5, "units": "FEET"})"));
  EXPECT_EQ(Saved("CpCardsCopy"), Json::parse(R"(["NB32    2.0 100", "LIB, one"])"));
  slot.Clear();
  EXPECT_EQ(component.SetValue("CpNone", slot, 0), 0);

  CStrList list;
  list.Append("x", 0);
  slot.SetValue(list);
  EXPECT_TRUE(slot.IsList());
  EXPECT_EQ(slot.List(), list);
}

TEST_F(AttributeValues, CurrencyFacetIsRecordedOnTheCost) {
  component.SetValue("CpMaterialCurrencyUnit", "EUR", 0);
  EXPECT_EQ(
      CzeQWTLib::SetProcCurrFacetInfo(&component, "CpMaterialCurrencyUnit", "cptotalcost", nullptr),
      1);
  EXPECT_EQ(component.GetCurrency("CpTotalCost"), "EUR");
  EXPECT_EQ(Saved("CpTotalCost"),
            Json::parse(R"({"value": 1500, "units": "USD", "currency": "EUR"})"));

  // A plain number becomes a number object; the number stays.
  EXPECT_EQ(CzeQWTLib::SetProcCurrFacetInfo(&component, "CpMaterialCurrencyUnit", "CpNumberShells",
                                            nullptr),
            1);
  EXPECT_EQ(Saved("CpNumberShells"), Json::parse(R"({"value": 2, "currency": "EUR"})"));
  double number = 0;
  char units[8] = "-";
  EXPECT_EQ(component.GetValue("CpNumberShells", number, units), 1);
  EXPECT_EQ(number, 2);
  EXPECT_STREQ(units, "");

  // The facet survives a later write of the number.
  component.SetValue("CpTotalCost", 1600, "USD", 0);
  EXPECT_EQ(component.GetCurrency("CpTotalCost"), "EUR");

  EXPECT_EQ(CzeQWTLib::SetProcCurrFacetInfo(&component, "CpNoCurrency", "CpTotalCost", nullptr), 0);
  EXPECT_EQ(
      CzeQWTLib::SetProcCurrFacetInfo(&component, "CpMaterialCurrencyUnit", "CpNoCost", nullptr),
      0);
  EXPECT_EQ(CzeQWTLib::SetProcCurrFacetInfo(&component, "CpMaterialCurrencyUnit",
                                            "CpBuriedConfiguration", nullptr),
            0);
  EXPECT_EQ(component.GetCurrency("CpBuriedConfiguration"), "");
}

// SetCurrencyOf writes the currency and records it on the cost as SetValue
// and then SetProcCurrFacetInfo do: the same result and the same file, for
// a currency attribute absent or held, a text that makes it a number or is
// refused, and a cost that is missing or no number.
TEST_F(AttributeValues, SetCurrencyOfDoesWhatTheWriteAndTheFacetDo) {
  struct Case {
    const char* currency;  // the currency attribute's name
    const char* text;
    const char* cost;
  };
  const std::string longName(140, 'C');
  const Case cases[] = {
      {"CpMaterialCurrencyUnit", "EUR", "CpTotalCost"},
      {"cpmaterialcurrencyunit", "GBP", "cptotalcost"},  // held, named in other letters
      {"CpNewCurrency", "EUR", "CpNumberShells"},        // added; a plain number cost
      {"CpNewCurrency", "EUR", "CpNoCost"},
      {"CpNewCurrency", "EUR", "CpBuriedConfiguration"},  // a text cost
      {"CpTubeLengthExtended", "3", "CpTotalCost"},       // stays a number: its text form
      {"CpNewCurrency", "5\nUSD", "CpTotalCost"},         // a number with units
      {"CpNewCurrency", "1e999\nUSD", "CpTotalCost"},     // refused: nothing to record
      {longName.c_str(), "EUR", "CpTotalCost"},           // refused name
  };
  for (const Case& c : cases) {
    const std::unique_ptr<CzeProject> one = zetest::LoadProject(zetest::kSampleProject);
    const std::unique_ptr<CzeProject> two = zetest::LoadProject(zetest::kSampleProject);
    CzeProjectObject fused("HE 2 FLOAT    E-101", 1705, *one, 0);
    CzeProjectObject apart("HE 2 FLOAT    E-101", 1705, *two, 0);
    const int wrote = apart.SetValue(c.currency, c.text, 0);
    CzeQWTLib::SetProcCurrFacetInfo(&apart, c.currency, c.cost, nullptr);
    EXPECT_EQ(fused.SetCurrencyOf(c.cost, c.currency, c.text), wrote) << c.currency << c.text;
    EXPECT_EQ(fused.GetCurrency(c.cost), apart.GetCurrency(c.cost)) << c.cost;
    EXPECT_EQ(one->ToJson(), two->ToJson()) << c.currency << " " << c.text << " " << c.cost;
  }
}

// ReadAttribute gives what GetNumber, GetValue and GetCurrency give, each
// read on its own, for every kind of value the file holds.
TEST_F(AttributeValues, ReadAttributeGivesWhatTheThreeReadsGive) {
  const std::string longUnits(140, 'U');  // beyond GetNumber's buffer: given whole
  component.SetValue("CpLongUnits", 7, longUnits.c_str(), 0);
  const char* const names[] = {
      "CpTubeLengthExtended",
      "CpNumberShells",
      "CpDesignPressure",
      "CpBuriedConfiguration",
      "CpCards",
      "CpTotalCost",
      "CpOddUnits",
      "CpTiny",
      "cpbig",
      "CpLongUnits",
      "CpMissing",
  };
  for (const char* name : names) {
    CzeValueObject::AttributeReading reading;
    reading.text = "stale";
    double number = 0;
    char units[1024] = "";
    const int hasNumber = component.GetNumber(name, number, units, sizeof units);
    CzeString text;
    const int found = component.GetValue(name, text);
    EXPECT_EQ(component.ReadAttribute(name, reading), found) << name;
    EXPECT_EQ(reading.hasNumber, hasNumber != 0) << name;
    EXPECT_EQ(reading.number, hasNumber ? number : 0) << name;
    EXPECT_EQ(reading.units, hasNumber ? std::string_view(units) : "") << name;
    EXPECT_EQ(reading.text, found && !hasNumber ? text.Str() : "") << name;
    EXPECT_EQ(reading.currency, component.GetCurrency(name)) << name;
  }
}

TEST_F(AttributeValues, CommitsAreCountedByName) {
  CzeProjectObject area("AREA    REACTION", kClassArea, *project, 0);
  EXPECT_EQ(component.Commit(), 1);
  EXPECT_EQ(area.Commit(), 1);
  EXPECT_EQ(component.Commit(), 1);
  CzeProjectObject missing("NO SUCH AREA", kClassArea, *project, 0);
  EXPECT_EQ(missing.Commit(), 0);
  EXPECT_EQ(project->CommitCount(), 3);
  EXPECT_EQ(
      project->CommittedNames(),
      (std::vector<std::string>{"HE 2 FLOAT    E-101", "AREA    REACTION", "HE 2 FLOAT    E-101"}));
  EXPECT_FALSE(project->IsModified());  // a commit changes nothing

  // Unless asked, a project counts its commits and keeps no names.
  std::string error;
  auto quiet = CzeProject::FromJson(zetest::kSampleProject, "quiet.json", &error);
  ASSERT_TRUE(quiet) << error;
  CzeProjectObject object("HE 2 FLOAT    E-101", 1705, *quiet, 0);
  EXPECT_EQ(object.Commit(), 1);
  EXPECT_EQ(quiet->CommitCount(), 1);
  EXPECT_TRUE(quiet->CommittedNames().empty());
}

TEST_F(AttributeValues, ObjectsThatAreNotValidDoNothing) {
  CzeProjectObject missing("NO SUCH AREA", kClassArea, *project, 0);
  double number = 7;
  char text[8] = "-";
  EXPECT_FALSE(missing.IsValid());
  EXPECT_STREQ(missing.ObjectName(), "");
  EXPECT_EQ(missing.ClassId(), 0);
  EXPECT_EQ(missing.GetValue("CpX", number, text), 0);
  EXPECT_EQ(missing.GetValue("CpX", text), 0);
  EXPECT_EQ(missing.SetValue("CpX", 1, "", 0), 0);
  EXPECT_EQ(missing.SetValue("CpX", "a", 0), 0);
  EXPECT_EQ(missing.DeleteAttribute("CpX"), 0);
  EXPECT_EQ(number, 7);
  EXPECT_STREQ(text, "-");
}

// A name asked for by the project's own spelling of it (AttributeName) finds
// what its text finds: on an object that spells it in other letters, on one
// that lacks it, on a small object and on one whose names are indexed, and
// once it is added. An address within a spelling, or a buffer of the
// caller's that held another name before, is read as the text it holds.
TEST(AttributeNames, TheProjectsSpellingFindsWhatTheTextFinds) {
  std::string many;
  for (int i = 0; i < 12; ++i)
    many += ", \"CpFill" + std::to_string(i) + "\": " + std::to_string(i);
  auto project = zetest::LoadProject(R"({"areas": [
      {"name": "AREA    SMALL", "attributes": {"CpTotal_Cost": {"value": 10, "units": "USD"},
        "Cost": 2, "cpweight": {"value": 5, "units": "LB", "currency": "EUR"}}},
      {"name": "AREA    LARGE", "attributes": {"CPWEIGHT": 7)" +
                                     many + R"(, "CpTotal_Cost": 11}}]})");
  ASSERT_TRUE(project);
  CzeProjectObject small("AREA    SMALL", kClassArea, *project, 0);
  CzeProjectObject large("AREA    LARGE", kClassArea, *project, 0);
  ASSERT_TRUE(small.IsValid() && large.IsValid());

  const char* const weight = small.AttributeName("CpWeight");
  EXPECT_STREQ(weight, "CpWeight");
  EXPECT_EQ(large.AttributeName("CpWeight"), weight);  // one spelling for the project
  const char* const names[] = {weight, small.AttributeName("CpTotal_Cost"),
                               small.AttributeName("CpFill11"), small.AttributeName("CpMissing")};
  for (const char* spelled : names) {
    const std::string text(spelled);
    for (const CzeProjectObject* object : {&small, &large}) {
      for (int pass = 0; pass < 2; ++pass) {  // the second finds the member found last
        double a = -1;
        double b = -1;
        char unitsA[32] = "";
        char unitsB[32] = "";
        EXPECT_EQ(object->GetNumber(spelled, a, unitsA, sizeof unitsA),
                  object->GetNumber(text.c_str(), b, unitsB, sizeof unitsB))
            << text;
        EXPECT_EQ(a, b) << text;
        EXPECT_STREQ(unitsA, unitsB) << text;
        EXPECT_EQ(object->GetCurrency(spelled), object->GetCurrency(text.c_str())) << text;
      }
    }
  }
  double number = 0;
  char units[32] = "";
  ASSERT_EQ(large.GetNumber(weight, number, units, sizeof units), 1);
  EXPECT_EQ(number, 7);  // spelt "CPWEIGHT" there
  EXPECT_EQ(small.GetCurrency(weight), "EUR");

  // Added by the spelling, found by the text, and the other way round.
  const char* const added = small.AttributeName("CpAdded");
  EXPECT_EQ(small.SetValue(added, 3.5, "M", 0), 1);
  ASSERT_EQ(small.GetNumber("cpadded", number, units, sizeof units), 1);
  EXPECT_EQ(number, 3.5);
  EXPECT_EQ(large.SetValue("CPADDED", 4.5, "M", 0), 1);
  ASSERT_EQ(large.GetNumber(added, number, units, sizeof units), 1);
  EXPECT_EQ(number, 4.5);

  // Eight bytes into "CpTotal_Cost" is the text "Cost".
  ASSERT_EQ(small.GetNumber(names[1] + 8, number, units, sizeof units), 1);
  EXPECT_EQ(number, 2);
  char buffer[32] = "CpTotal_Cost";
  ASSERT_EQ(small.GetNumber(buffer, number, units, sizeof units), 1);
  EXPECT_EQ(number, 10);
  std::snprintf(buffer, sizeof buffer, "Cost");
  ASSERT_EQ(small.GetNumber(buffer, number, units, sizeof units), 1);
  EXPECT_EQ(number, 2);
}

}  // namespace

// Values read with the same short text (units, small numbers) may share
// it: setting one leaves the others as they were read.
TEST(SharedTexts, SettingOneValueLeavesTheOthersSpeltAlike) {
  auto project = zetest::LoadProject(R"({"areas": [{"name": "AREA    ONE", "attributes": {
      "CpA": {"value": 6, "units": "FEET"}, "CpB": {"value": 6, "units": "FEET"},
      "CpC": "FEET"}}]})");
  ASSERT_TRUE(project);
  CzeProjectObject area("AREA    ONE", kClassArea, *project, 0);
  ASSERT_TRUE(area.IsValid());
  EXPECT_EQ(area.SetValue("CpA", 7.5, "M", 0), 1);
  EXPECT_EQ(area.SetValue("CpC", "INCH", 0), 1);
  const Json root = Json::parse(project->ToJson());
  const Json& attributes = root["areas"][0]["attributes"];
  EXPECT_EQ(attributes["CpA"], Json::parse(R"({"value": 7.5, "units": "M"})"));
  EXPECT_EQ(attributes["CpB"], Json::parse(R"({"value": 6, "units": "FEET"})"));
  EXPECT_EQ(attributes["CpC"], "INCH");
}

// Number objects of every shape a file has, those the model holds compact
// (value, then units or currency or both) and those it keeps as objects
// (another order, another member, an escape, no number), read and changed
// alike: each change gives the text a member-by-member change would, in the
// same order.
TEST(NumberObjects, EveryShapeReadsChangesAndSavesAsTheObjectItIs) {
  enum class Change { None, Number, Units, Currency, NoCurrency };
  struct Case {
    const char* file;  // the attribute as the file spells it, on one line
    Change change;
    std::vector<const char*> saved;  // its members as saved, in order
    const char* text;                // GetValue's text form before the change
  };
  const Case cases[] = {
      {R"({"value": 1.50, "units": "FEET"})",
       Change::None,
       {R"("value": 1.50)", R"("units": "FEET")"},
       "1.5, FEET"},
      {R"({"value": 1.50, "units": "FEET"})",
       Change::Number,
       {R"("value": 9.25)", R"("units": "FEET")"},
       "1.5, FEET"},
      {R"({"value": 1.50, "units": "FEET"})",
       Change::Units,
       {R"("value": 9.25)", R"("units": "M")"},
       "1.5, FEET"},
      {R"({"value": 3, "units": "USD"})",
       Change::Currency,
       {R"("value": 3)", R"("units": "USD")", R"("currency": "EUR")"},
       "3, USD"},
      {R"({"value": 3, "units": "USD", "currency": "GBP"})",
       Change::NoCurrency,
       {R"("value": 3)", R"("units": "USD")"},
       "3, USD"},
      {R"({"value": 3, "currency": "GBP"})",
       Change::Units,
       {R"("value": 9.25)", R"("currency": "GBP")", R"("units": "M")"},
       "3"},
      {R"({"value": -0})", Change::Currency, {R"("value": -0)", R"("currency": "EUR")"}, "0"},
      {R"({"value": 4, "units": ""})", Change::None, {R"("value": 4)", R"("units": "")"}, "4"},
      {R"({"units": "FEET", "value": 5})",
       Change::Number,
       {R"("units": "FEET")", R"("value": 9.25)"},
       "5, FEET"},
      {R"({"value": 6, "units": "FEET", "note": [1, {"a": "b\u0041"}]})",
       Change::Currency,
       {R"("value": 6)", R"("units": "FEET")",
        "\"note\": [\n            1,\n            {\n"
        "              \"a\": \"b\\u0041\"\n"
        "            }\n          ]",
        R"("currency": "EUR")"},
       "6, FEET"},
      {R"({"value": 7, "units": "FE\u0045T"})",
       Change::None,
       {R"("value": 7)", R"("units": "FE\u0045T")"},
       "7, FEET"},
      {R"({"value": 8, "currency": "USD", "units": "FEET"})",
       Change::NoCurrency,
       {R"("value": 8)", R"("units": "FEET")"},
       "8, FEET"},
      {R"({"value": 1e400000000000000000000})",
       Change::None,
       {R"("value": 1e400000000000000000000)"},
       "inf"},
  };
  const auto document = [](const std::string& attribute) {
    return "{\n  \"areas\": [\n    {\n      \"name\": \"A\",\n      \"attributes\": {\n"
           "        \"Cur\": \"EUR\",\n        \"X\": " +
           attribute + "\n      }\n    }\n  ]\n}\n";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    auto project = CzeProject::FromJson(document(c.file), "in.json", &error);
    if (std::string_view(c.text) == "inf") {
      // Beyond a double's range: refused as the file's fault, as before.
      EXPECT_FALSE(project);
      continue;
    }
    ASSERT_TRUE(project) << error;
    CzeProjectObject area("A", kClassArea, *project, 0);
    CzeString text;
    ASSERT_TRUE(area.GetValue("X", text));
    EXPECT_EQ(text.Str(), c.text);
    switch (c.change) {
      case Change::None:
        break;
      case Change::Number:
        ASSERT_TRUE(area.SetValue("X", 9.25, "", 0));
        break;
      case Change::Units:
        ASSERT_TRUE(area.SetValue("X", 9.25, "M", 0));
        break;
      case Change::Currency:
        ASSERT_EQ(CzeQWTLib::SetProcCurrFacetInfo(&area, "Cur", "X", nullptr), 1);
        EXPECT_EQ(area.GetCurrency("X"), "EUR");
        break;
      case Change::NoCurrency:
        ASSERT_TRUE(area.SetValue("Cur", "", 0));
        ASSERT_EQ(CzeQWTLib::SetProcCurrFacetInfo(&area, "Cur", "X", nullptr), 1);
        EXPECT_EQ(area.GetCurrency("X"), "");
        break;
    }
    std::string members;
    for (const char* member : c.saved) {
      members += (members.empty() ? "{\n          " : ",\n          ") + std::string(member);
    }
    const std::string saved = project->ToJson();
    const std::string cur = c.change == Change::NoCurrency ? "\"\"" : "\"EUR\"";
    std::string expected = document(members + "\n        }");
    expected.replace(expected.find("\"EUR\""), 5, cur);
    EXPECT_EQ(saved, expected);
    // The view as loaded still reads the file's members.
    const CzeJsonValue loaded =
        project->JsonView(true).Find("areas")[0].Find("attributes").Find("X");
    EXPECT_EQ(loaded.Size(), Json::parse(c.file).size());
    EXPECT_EQ(loaded[0].Key(), Json::parse(c.file).begin().key());
    // And the file loads again from what was saved.
    EXPECT_TRUE(CzeProject::FromJson(saved, "again.json", &error)) << error;
  }
}

// Once the process holds as many units and currency texts as number
// objects can name, the objects with new texts stay objects: every one
// reads and saves as before, and a new units text given to a number object
// held compact makes it an object.
TEST(NumberObjects, UnitsBeyondWhatTheCompactFormNamesStayObjects) {
  constexpr int kUnits = 2200;  // more than the process can name
  std::string attributes;
  for (int i = 0; i < kUnits; ++i) {
    attributes += (i ? ",\n" : "") + std::string("        \"A") + std::to_string(i) +
                  "\": {\n          \"value\": " + std::to_string(i) +
                  ",\n          \"units\": \"U" + std::to_string(i) + "\"\n        }";
  }
  const std::string json =
      "{\n  \"areas\": [\n    {\n      \"name\": \"A\",\n"
      "      \"attributes\": {\n" +
      attributes + "\n      }\n    }\n  ]\n}\n";
  std::string error;
  auto project = CzeProject::FromJson(json, "in.json", &error);
  ASSERT_TRUE(project) << error;
  EXPECT_EQ(project->ToJson(), json);
  CzeProjectObject area("A", kClassArea, *project, 0);
  for (const int i : {0, kUnits - 1}) {
    CzeString text;
    ASSERT_TRUE(area.GetValue(("A" + std::to_string(i)).c_str(), text));
    EXPECT_EQ(text.Str(), std::to_string(i) + ", U" + std::to_string(i));
  }
  ASSERT_TRUE(area.SetValue("A0", 5.5, "NEW UNITS", 0));
  ASSERT_TRUE(area.SetValue("A1", 6.5, "", 0));
  std::string expected = json;
  const auto change = [&](const std::string& from, const std::string& to) {
    expected.replace(expected.find(from), from.size(), to);
  };
  change("\"value\": 0,\n          \"units\": \"U0\"",
         "\"value\": 5.5,\n          \"units\": \"NEW UNITS\"");
  change("\"value\": 1,", "\"value\": 6.5,");
  EXPECT_EQ(project->ToJson(), expected);
  double number = 0;
  char units[32] = "";
  ASSERT_TRUE(area.GetValue("A0", number, units));
  EXPECT_EQ(number, 5.5);
  EXPECT_STREQ(units, "NEW UNITS");
}
