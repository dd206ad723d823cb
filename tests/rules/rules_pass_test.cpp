// The attribute rules pass, end to end through UpdateComponent on small
// projects: the quoted cost, exponents, rule words, defaults, cost and
// labour names, limits and units.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/scale_job.h"

namespace {

using zetest::ScaleJob;
using zetest::TextOf;

// The expected error lines spell this name out with its inner blanks, so a change here has to be
// repeated in them.
constexpr const char* kComponentName = "DCT TANK      T-1";

// A project with one area "A1" holding one component of template "T".
std::string Project(const std::string& attributes, const std::string& slots = "{}",
                    long classId = 0) {
  // Both arguments are spliced in as raw JSON objects. classId comes after slots, so a test that
  // needs only a class still passes "{}" for the slots.
  return R"({"format": "ze-project 1", "project": "PLANT", "scenario": "BASE",
    "areas": [{"name": "A1", "components": [{"name": ")" +
         std::string(kComponentName) + R"(", "class": )" + std::to_string(classId) +
         R"(, "template": "T", "attributes": )" + attributes + R"(}]}],
    "templates": [{"name": "T", "slots": )" +
         slots + "}]}";
}

// A failed read marks the test as failed but does not stop it. The number and the text start as 0
// and empty so that the lines after it never use uninitialised values.
double NumberOf(const CzeValueObject& object, const char* name, std::string* units = nullptr) {
  double number = 0;
  char text[128] = "";
  EXPECT_TRUE(object.GetValue(name, number, text)) << name;
  if (units != nullptr) *units = text;
  return number;
}

// The section has no key for CpQuotedCost: the pass scales it by an exponent of its own. A factor
// of 2 gives 1460, less than the 1520 that a rule of 0.6 would give.
TEST(RulesPassTest, QuotedCostScalesByFixedExponentAndRecordsItsCurrency) {
  ScaleJob job(Project(R"({"CpQuotedCost": {"value": 1000, "units": "USD"}})"),
               "[DCT TANK]\nClass = TANK\n");
  auto component = job.Component("A1");
  ASSERT_TRUE(component);

  EXPECT_EQ(job.ctx.UpdateComponent("DCT TANK", component.get(), 2.0), 1);

  EXPECT_EQ(job.Report(), "||Quoted cost/item|1000.000000|1460.000000|USD\n");
  EXPECT_EQ(TextOf(*component, "CpQuotedCost"), "1460, USD");
  EXPECT_EQ(TextOf(*component, "CpMaterialCurrencyUnit"), "USD");
  EXPECT_EQ(component->GetCurrency("CpQuotedCost"), "USD");
}

// 1460 is above the maximum of 1200 while the original 1000 is within it, so the value goes back
// to 1000.
TEST(RulesPassTest, QuotedCostBeyondItsLimitKeepsTheOriginalAndAddsAnErrorLine) {
  ScaleJob job(Project(R"({"CpQuotedCost": {"value": 1000, "units": "USD"}})",
                       R"({"CpQuotedCost": {"Max": "1200"}})"),
               "[DCT TANK]\nClass = TANK\n");
  auto component = job.Component("A1");

  job.ctx.UpdateComponent("DCT TANK", component.get(), 2.0);

  // The number is padded to ten characters, which puts three more blanks before 1000.00. The
  // wording also differs from the line for section keys, which ends in "is retained".
  EXPECT_EQ(job.Errors(),
            "\nDCT TANK      T-1 Quoted cost/item scaled value is beyond limit. Original value is "
            "   1000.00 retained.\n");
  EXPECT_EQ(job.ctx.m_nErrors, 1);
  // The record is written even though the value was held, with the same number as old and new.
  EXPECT_EQ(job.Report(), "||Quoted cost/item|1000.000000|1000.000000|USD\n");
  EXPECT_EQ(TextOf(*component, "CpQuotedCost"), "1000, USD");
}

// 100 x 2^0.6 is about 151.57, expected as 152 because scaled values are rounded to three
// significant digits. No currency is recorded, since the only cost is the quoted one.
TEST(RulesPassTest, NozzlesSectionLeavesTheQuotedCostAloneAndAppliesItsRules) {
  ScaleJob job(Project(R"({"CpQuotedCost": {"value": 1000, "units": "USD"},
                           "CpVolume": {"value": 100, "units": "CF"}})"),
               "[_Nozzles]\nCpVolume = 0.6\n");
  auto component = job.Component("A1");

  EXPECT_EQ(job.ctx.UpdateComponent("_nozzles", component.get(), 2.0), 1);

  EXPECT_EQ(job.Report(), "\n||CpVolume|100.000000|152.000000|CF\n");
  EXPECT_EQ(TextOf(*component, "CpQuotedCost"), "1000, USD");
  EXPECT_EQ(TextOf(*component, "CpMaterialCurrencyUnit"), "<none>");
}

// The quoted cost is scaled before the section is looked for, so a caller must not take 0 to mean
// that nothing changed.
TEST(RulesPassTest, SectionMissingFromTheRulesGivesZeroAfterTheQuotedCost) {
  ScaleJob job(Project(R"({"CpQuotedCost": {"value": 1000, "units": "USD"}})"),
               "[OTHER]\nCpVolume = 0.6\n");
  auto component = job.Component("A1");

  EXPECT_EQ(job.ctx.UpdateComponent("DCT TANK", component.get(), 2.0), 0);
  EXPECT_EQ(job.Report(), "||Quoted cost/item|1000.000000|1460.000000|USD\n");
}

// SOMETHING is not a rule word and does not stop CpHeight from scaling. CpBad is passed over
// because its exponent is not a number, although the word after it is a known one. CpText holds no
// number, and CpMissing has neither an attribute nor a template slot to supply a default.
TEST(RulesPassTest, EachKindOfRuleIsAppliedInTheOrderOfTheSection) {
  ScaleJob job(Project(R"({"Class": 5,
                           "CpVolume": {"value": 100, "units": "CF"},
                           "CpHeight": {"value": 10, "units": "FEET"},
                           "CpOld": 3,
                           "CpBad": 7,
                           "CpText": "n/a"})",
                       R"({"CpHeight": {"Units": "FEET"}})"),
               "[DCT TANK]\n"
               "Class = TANK\n"
               "CpVolume = 0.6\n"
               "CpHeight = 0.6, SOMETHING\n"
               "CpOld = _delete_\n"
               "CpGone = _Delete_\n"
               "CpBad = abc, _pipe_diameter_\n"
               "CpText = 0.6\n"
               "CpMissing = 0.6\n");
  auto component = job.Component("A1");

  EXPECT_EQ(job.ctx.UpdateComponent("dct tank", component.get(), 2.0), 1);

  // Records of deletions start without the newline that opens a scaled record. CpGone is reported
  // as deleted although the component never had it.
  EXPECT_EQ(job.Report(),
            "\n||CpVolume|100.000000|152.000000|CF\n"
            "\n||CpHeight|10.000000|15.200000|FEET\n"
            "||CpOld||deleted\n"
            "||CpGone||deleted\n");
  EXPECT_EQ(TextOf(*component, "Class"), "5");
  EXPECT_EQ(TextOf(*component, "CpVolume"), "152, CF");
  EXPECT_EQ(TextOf(*component, "CpOld"), "<none>");
  EXPECT_EQ(TextOf(*component, "CpBad"), "7");
  EXPECT_EQ(TextOf(*component, "CpText"), "n/a");
  EXPECT_EQ(TextOf(*component, "CpMissing"), "<none>");
  // Keys that are passed over are not errors; the count stays at 0.
  EXPECT_EQ(job.ctx.m_nErrors, 0);
}

// Exponent 0 turns the default of 10 into 10 again, so nothing is created or recorded. Exponent
// 0.6 gives 15.2, which differs from the default and is written. The first pass leaves no trace,
// so both can run on the same component.
TEST(RulesPassTest, AbsentAttributeIsCreatedFromItsDefaultOnlyWhenScalingChangesIt) {
  ScaleJob job(Project("{}", R"({"CpArea": {"Units": "SF", "Default": "10"}})"),
               "[SAME]\nCpArea = 0\n[GROW]\nCpArea = 0.6\n");
  auto component = job.Component("A1");

  job.ctx.UpdateComponent("SAME", component.get(), 2.0);
  EXPECT_EQ(TextOf(*component, "CpArea"), "<none>");
  EXPECT_EQ(job.Report(), "");

  job.ctx.UpdateComponent("GROW", component.get(), 2.0);
  EXPECT_EQ(TextOf(*component, "CpArea"), "15.2, SF");
  EXPECT_EQ(job.Report(), "\n||CpArea|10.000000|15.200000|SF\n");
}

// A default of "ten" gives no number to start from, so the key is skipped without an error line
// even though exponent 0.6 would change a value.
TEST(RulesPassTest, AbsentAttributeWithoutNumericDefaultIsPassedOver) {
  ScaleJob job(Project("{}", R"({"CpArea": {"Units": "SF", "Default": "ten"}})"),
               "[GROW]\nCpArea = 0.6\n");
  auto component = job.Component("A1");

  job.ctx.UpdateComponent("GROW", component.get(), 2.0);
  EXPECT_EQ(TextOf(*component, "CpArea"), "<none>");
  EXPECT_EQ(job.Report(), "");
}

TEST(RulesPassTest, WholeNumberRuleRoundsUpFromPointThree) {
  struct Case {
    double value;
    double expected;
  };
  // 2.3 as a double has a fractional part just below the double 0.3.
  const Case cases[] = {{2.31, 3}, {2.29, 2}, {1.3, 2}, {0.3, 1}, {2.3, 2}, {-2.5, -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ScaleJob job(Project(R"({"CpCount": )" + std::to_string(c.value) + "}"),
                 "[DCT TANK]\nCpCount = 0, _int_min_1.3_\n");
    auto component = job.Component("A1");
    job.ctx.UpdateComponent("DCT TANK", component.get(), 2.0);
    EXPECT_EQ(NumberOf(*component, "CpCount"), c.expected);
  }
}

// Costs are scaled by the exponent alone, 10 x 2^0.6 giving 15.2. Labour is multiplied by the MM
// factor as well: about 15.16 x 1.2 = 18.19, rounded to 18.2. A key that is neither gets 15.2 and
// leaves no currency behind.
TEST(RulesPassTest, CostNamesRecordTheirCurrencyAndLabourNamesFollowTheMMFactor) {
  struct Case {
    const char* key;
    const char* units;
    double expected;       // from 10 with exponent 0.6, factor 2, MM 1.2
    const char* currency;  // CpMaterialCurrencyUnit afterwards
  };
  const Case cases[] = {
      {"CpTotalCostExtra", "EUR", 15.2, "EUR"},
      {"cpmaterialcost", "EUR", 15.2, "EUR"},
      {"CpAdditionMaterialCost", "GBP", 15.2, "GBP"},
      {"CpAdditionMaterialCostX", "GBP", 15.2, "<none>"},
      {"Equipment Cost 2", "USD", 15.2, "USD"},
      {"CpLaborHours", "HOURS", 18.2, "<none>"},
      {"Setting labor hours 1", "HOURS", 18.2, "<none>"},
      {"cpadditionlaborhours", "HOURS", 18.2, "<none>"},
      {"CpAdditionLaborHoursX", "HOURS", 15.2, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ScaleJob job(Project(std::string(R"({")") + c.key + R"(": {"value": 10, "units": ")" + c.units +
                         R"("}})"),
                 std::string("[DCT TANK]\n") + c.key + " = 0.6\n");
    // The factor is set for every row, so a cost that stays at 15.2 also shows that the MM factor
    // does not reach it.
    job.ctx.m_dMM = 1.2;
    auto component = job.Component("A1");
    job.ctx.UpdateComponent("DCT TANK", component.get(), 2.0);

    char record[256];
    std::snprintf(record, sizeof record, "\n||%s|10.000000|%f|%s\n", c.key, c.expected, c.units);
    EXPECT_EQ(job.Report(), record);
    // An exact comparison works because the scaled number is rounded before it is stored; the
    // unrounded 15.157 would fail.
    EXPECT_EQ(NumberOf(*component, c.key), c.expected);
    EXPECT_EQ(TextOf(*component, "CpMaterialCurrencyUnit"), c.currency);
  }
}

// Exponent 0 gives the default of 100 again, so no attribute is created and no record is written.
// The currency, taken here from the template's units, is stored all the same, so its recording
// must not be made to depend on the write.
TEST(RulesPassTest, CostCurrencyIsRecordedEvenWhenTheWriteIsPassedOver) {
  ScaleJob job(Project("{}", R"({"CpTotalCost": {"Units": "USD", "Default": "100"}})"),
               "[DCT TANK]\nCpTotalCost = 0\n");
  auto component = job.Component("A1");

  job.ctx.UpdateComponent("DCT TANK", component.get(), 2.0);

  EXPECT_EQ(TextOf(*component, "CpTotalCost"), "<none>");
  EXPECT_EQ(TextOf(*component, "CpMaterialCurrencyUnit"), "USD");
  EXPECT_EQ(job.Report(), "");
}

// The same limit rules as in InRange, seen through the whole pass. 80 x 2 = 160 returns to 80, 50
// x 0.1 = 5 is raised to 10, and 120 x 2 = 240 stays because 120 was already above the maximum.
// Each crossing counts as an error, whichever value is written.
TEST(RulesPassTest, ValuesBeyondTheTemplateLimitsAreHeldAndReported) {
  struct Case {
    double original;
    double factor;
    double written;
    bool error;
  };
  // Limits 10 ... 100, exponent 1.
  const Case cases[] = {
      {80, 2, 80, true},    // above the maximum: back to the original
      {120, 2, 240, true},  // already above: the scaled value stays
      {50, 0.1, 10, true},  // below the minimum: raised to it
      {8, 0.5, 4, true},    // already below: the scaled value stays
      {50, 2, 100, false},  // at the limit: within
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    ScaleJob job(
        Project(R"({"CpVolume": {"value": )" + std::to_string(c.original) + R"(, "units": "CF"}})",
                R"({"CpVolume": {"Display Name": "Tank volume", "Units": "CF",
                                          "Min": "10", "Max": "100"}})"),
        "[DCT TANK]\nCpVolume = 1\n");
    auto component = job.Component("A1");
    job.ctx.UpdateComponent("DCT TANK", component.get(), c.factor);

    EXPECT_EQ(NumberOf(*component, "CpVolume"), c.written);
    // The line stays empty for the row within the limits, so the comparison below also checks that
    // no error was written.
    char line[256] = "";
    if (c.error) {
      // The error line uses the template's display name and quotes the original number. The value
      // actually written is found in the record, which goes by the attribute's own name.
      std::snprintf(line, sizeof line,
                    "\nDCT TANK      T-1 Tank volume scaled value is beyond limit. Original value "
                    "%10.2f is retained.\n",
                    c.original);
    }
    EXPECT_EQ(job.Errors(), line);
    EXPECT_EQ(job.ctx.m_nErrors, c.error ? 1 : 0);
    char record[256];
    std::snprintf(record, sizeof record, "\n||CpVolume|%f|%f|CF\n", c.original, c.written);
    EXPECT_EQ(job.Report(), record);
  }
}

// A value is relabelled with the template's units only when it could be
// converted into them; otherwise it keeps the units it is in.
TEST(RulesPassTest, ScaledValueKeepsItsOwnUnitsUnlessConvertedIntoTheTemplates) {
  struct Case {
    const char* attribute;
    const char* templateUnits;
    double expected;
    const char* units;
  };
  // Only FEET to INCH converts: 10 feet are 120 inches, doubled to 240. A value without units has
  // nothing to convert, so it takes the template's SF and is simply doubled.
  const Case cases[] = {
      {R"({"value": 10, "units": "FEET"})", "", 20, "FEET"},       // template without units
      {R"({"value": 10, "units": "FEET"})", "KG", 20, "FEET"},     // not convertible
      {R"({"value": 10, "units": "FEET"})", "BOGUS", 20, "FEET"},  // unknown units
      {R"({"value": 10, "units": "FEET"})", "INCH", 240, "INCH"},  // converted
      {"10", "SF", 20, "SF"},                                      // no units of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateUnits);
    ScaleJob job(Project(std::string(R"({"CpLength": )") + c.attribute + "}",
                         std::string(R"({"CpLength": {"Units": ")") + c.templateUnits + R"("}})"),
                 "[DCT TANK]\nCpLength = 1\n");
    auto component = job.Component("A1");
    job.ctx.UpdateComponent("DCT TANK", component.get(), 2.0);

    std::string units;
    // The tolerance allows for floating point error in the conversion between units.
    EXPECT_NEAR(NumberOf(*component, "CpLength", &units), c.expected, 1e-9);
    EXPECT_EQ(units, c.units);
    // The units are the last field of a record, so the text after the last bar is the units and
    // the newline.
    EXPECT_EQ(job.Report().substr(job.Report().rfind('|') + 1), std::string(c.units) + "\n");
  }
}

// The limits are compared in the template's units: 10 feet become 120 inches, and the doubled 240
// is above 150. The fallback is therefore 120 inches and not 10. The error line still quotes
// 10.00, the number before the conversion.
TEST(RulesPassTest, ConvertedValueBeyondTheMaximumFallsBackToTheOriginalInTheTemplatesUnits) {
  ScaleJob job(Project(R"({"CpLength": {"value": 10, "units": "FEET"}})",
                       R"({"CpLength": {"Display Name": "Length", "Units": "INCH",
                                        "Max": "150"}})"),
               "[DCT TANK]\nCpLength = 1\n");
  auto component = job.Component("A1");

  job.ctx.UpdateComponent("DCT TANK", component.get(), 2.0);

  std::string units;
  EXPECT_NEAR(NumberOf(*component, "CpLength", &units), 120, 1e-9);
  EXPECT_EQ(units, "INCH");
  EXPECT_EQ(job.Errors(),
            "\nDCT TANK      T-1 Length scaled value is beyond limit. Original value      10.00 "
            "is retained.\n");
}

// The switch silences the records, the error lines and the count, but the scaling goes on.
// CpVolume is there to cross its limit, 80 x 2 = 160 against a maximum of 100, which would count
// as an error with the switch on.
TEST(RulesPassTest, ReportSwitchOffWritesNothingAndCountsNothing) {
  ScaleJob job(Project(R"({"CpQuotedCost": {"value": 1000, "units": "USD"},
                           "CpVolume": {"value": 80, "units": "CF"}})",
                       R"({"CpVolume": {"Max": "100"}})"),
               "[DCT TANK]\nCpVolume = 1\n");
  job.ctx.m_bReport = 0;
  auto component = job.Component("A1");

  job.ctx.UpdateComponent("DCT TANK", component.get(), 2.0);

  EXPECT_EQ(job.Report(), "");
  EXPECT_EQ(job.Errors(), "");
  // With reporting off, a count of 0 does not tell whether a limit was crossed.
  EXPECT_EQ(job.ctx.m_nErrors, 0);
  EXPECT_EQ(TextOf(*component, "CpQuotedCost"), "1460, USD");
}

// A factor of 1.0 takes the relocation path, where the hours follow the MM factor, 100 x 1.5 =
// 150. The quoted cost is recorded with its number unchanged.
TEST(RulesPassTest, FactorOfOneRelocatesInsteadOfScaling) {
  ScaleJob job(Project(R"({"CpQuotedCost": {"value": 1000, "units": "USD"},
                           "CpLaborHours": {"value": 100, "units": "HOURS"}})"),
               "[DCT TANK]\nCpLaborHours = 0.6\n");
  job.ctx.m_dCM = 1;
  job.ctx.m_dMM = 1.5;
  auto component = job.Component("A1");

  EXPECT_EQ(job.ctx.UpdateComponent("DCT TANK", component.get(), 1.0), 1);

  EXPECT_EQ(job.Report(),
            "||Quoted cost/item|1000.000000|1000.000000|USD\n"
            "\n||CpLaborHours|100.000000|150.000000|HOURS\n");
  // This call comes after the report was compared, because a missing section still lets the quoted
  // cost be processed, which would add a record.
  EXPECT_EQ(job.ctx.UpdateComponent("MISSING", component.get(), 1.0), 0);
}

// Units that a list text must quote (blanks at an end, a comma) come back as
// they were read, whether the value was scaled or only relocated.
TEST(RulesPassTest, UnitsThatNeedQuotesComeBackUnchanged) {
  const std::string attributes =
      R"({"CpA": {"value": 10, "units": "FEET "}, "CpB": {"value": 10, "units": "A,B"},
          "CpC": {"value": 10, "units": " \"Q\" "}})";
  // The factor of 2 covers the scaling path and the factor of 1 the relocation path; both must
  // bring the units back unchanged.
  for (const double factor : {2.0, 1.0}) {
    SCOPED_TRACE(factor);
    // In relocation, class 1705 writes a value back together with its currency as text, so the
    // units have to survive being turned into text and read again.
    ScaleJob job(Project(attributes, "{}", 1705), "[DCT TANK]\nCpA = 1\nCpB = 1\nCpC = 1\n");
    auto component = job.Component("A1");
    job.ctx.UpdateComponent("DCT TANK", component.get(), factor);
    for (const auto& [name, units] :
         {std::pair{"CpA", "FEET "}, std::pair{"CpB", "A,B"}, std::pair{"CpC", " \"Q\" "}}) {
      std::string read;
      EXPECT_EQ(NumberOf(*component, name, &read), 10 * factor) << name;
      EXPECT_EQ(read, units) << name;
    }
  }
}

// A value the law takes beyond a double's range is kept, shown kept in the
// record, and told in the error report, also without a template limit.
TEST(RulesPassTest, AValueThatOverflowsIsKeptAndTold) {
  // 1e300 x (1e10)^2 is 1e320, which no double can hold. Template T has no slot for CpX, so the
  // value is caught without any maximum to compare it with.
  ScaleJob job(Project(R"({"CpX": {"value": 1e300, "units": "FEET"}})"), "[DCT TANK]\nCpX = 2\n");
  auto component = job.Component("A1");
  job.ctx.UpdateComponent("DCT TANK", component.get(), 1e10);
  EXPECT_EQ(NumberOf(*component, "CpX"), 1e300);
  // Unlike the relocation pass, which records inf for hours that overflow, the scaling pass must
  // show a finite number in its record.
  EXPECT_EQ(job.Report().find("inf"), std::string::npos) << job.Report();
  // The format writes 1e300 in full, 301 digits and then the point and two decimals, so a small
  // buffer would cut the text short.
  char kept[512];
  std::snprintf(kept, sizeof kept, "%10.2f", 1e300);
  EXPECT_EQ(job.Errors(), "\nDCT TANK      T-1 CpX scaled value overflows. Original value " +
                              std::string(kept) + " is retained.\n");
  EXPECT_EQ(job.ctx.m_nErrors, 1);
}

}  // namespace

// A context whose rules file could not be opened holds no open of it, so
// the file may be opened, closed and opened with other rules under it: it
// reads the rules anew every time, never what an earlier object was given.
TEST(RulesPassTest, AContextWithoutAnOpenOfItsRulesReadsThemAnewForEachObject) {
  // The job supplies the project and the component; its own rules hold no DCT TANK section. The
  // scaling is done by a second context on the same project, made before this test provides
  // late.ini.
  ScaleJob job(Project(R"({"CpVolume": {"value": 100, "units": "CF"}})"), "[OTHER]\n");
  CzeScale late("PLANT", "BASE", "late.ini", "", "late.rep", 0, job.project.get());
  late.m_dCM = 1;
  late.m_dMM = 1;
  auto component = job.Component("A1");
  {
    // The inner block ends the life of this rules data before other rules are put under the same
    // name.
    const zetest::ScopedKeyData rules("late.ini", "[DCT TANK]\nCpVolume = 1\n");
    EXPECT_EQ(late.UpdateComponent("DCT TANK", component.get(), 2.0), 1);
  }
  EXPECT_EQ(TextOf(*component, "CpVolume"), "200, CF");
  {
    // With exponent 2 the 200 left by the first call becomes 200 x 2 x 2 = 800. Rules kept from
    // the first call would give 400, so the result tells which rules were read.
    const zetest::ScopedKeyData rules("late.ini", "[DCT TANK]\nCpVolume = 2\n");
    EXPECT_EQ(late.UpdateComponent("DCT TANK", component.get(), 2.0), 1);
  }
  EXPECT_EQ(TextOf(*component, "CpVolume"), "800, CF");
}
