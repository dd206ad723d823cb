// The relocation pass of a factor of 1: labour hours follow the MM factor,
// costs record their currency, and values are rewritten as number texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/scale_job.h"

namespace {

using zetest::ScaleJob;
using zetest::TextOf;

// Splices attributes in as raw JSON, so a caller passes a whole object with its braces. classId
// matters only to the way a value is written back; 0 stands for an ordinary object.
std::string Project(const std::string& attributes, long classId = 0) {
  return R"({"format": "ze-project 1", "project": "PLANT", "scenario": "BASE",
    "areas": [{"name": "A1", "components": [{"name": "DCT TANK      T-1", "class": )" +
         std::to_string(classId) + R"(, "attributes": )" + attributes + "}]}]}";
}

// A quoted cost, another cost, labour hours and a plain weight are each treated differently by the
// pass. The two costs carry different currencies, so a test can tell which was recorded last.
const char* const kAttributes = R"({
    "CpQuotedCost": {"value": 1000, "units": "USD"},
    "CpTotalCost": {"value": 2500, "units": "EUR"},
    "CpLaborHours": {"value": 100, "units": "HOURS"},
    "CpWeight": {"value": 12.5, "units": "LB"}})";

// The report follows the order of these keys. CpQuotedCost has no key here and is still processed,
// ahead of the section.
const char* const kRules =
    "[DCT TANK]\n"
    "Class = TANK\n"
    "CpTotalCost = 0.6\n"
    "CpLaborHours = 0.6, _int_min_1.3_\n"
    "CpWeight = 0.6\n";

// With both factors at 1 the pass returns 1 without needing the section, so even an unknown name
// succeeds. Once a factor differs from 1, an unknown section gives 0.
TEST(RelocationPassTest, FactorsOfOneLeaveTheObjectAlone) {
  ScaleJob job(Project(kAttributes), kRules);
  job.ctx.m_dCM = 1;
  job.ctx.m_dMM = 1;
  auto component = job.Component("A1");

  EXPECT_EQ(job.ctx.UpdateComponentForReloc("NO SUCH SECTION", component.get()), 1);
  // A scale factor of 1.0 leads UpdateComponent into the relocation pass, so this call must be as
  // idle as the direct one.
  EXPECT_EQ(job.ctx.UpdateComponent("DCT TANK", component.get(), 1.0), 1);

  EXPECT_EQ(job.Report(), "");
  EXPECT_EQ(TextOf(*component, "CpMaterialCurrencyUnit"), "<none>");
  EXPECT_EQ(TextOf(*component, "CpTotalCost"), "2500, EUR");
}

TEST(RelocationPassTest, CostFactorAloneRecordsCurrenciesAndRewritesNumbers) {
  ScaleJob job(Project(kAttributes), kRules);
  // A cost factor other than 1 starts the pass but multiplies nothing: the costs come back as 1000
  // and 2500, not 1200 and 3000.
  job.ctx.m_dCM = 1.2;
  job.ctx.m_dMM = 1;
  auto component = job.Component("A1");

  EXPECT_EQ(job.ctx.UpdateComponentForReloc("DCT TANK", component.get()), 1);

  // The quoted cost's record starts without a newline, while the record of a section key starts
  // with one. Both hold the old number, the new number and the units.
  EXPECT_EQ(job.Report(),
            "||Quoted cost/item|1000.000000|1000.000000|USD\n"
            "\n||CpTotalCost|2500.000000|2500.000000|EUR\n"
            "\n||CpLaborHours|100.000000|100.000000|HOURS\n"
            "\n||CpWeight|12.500000|12.500000|LB\n");
  EXPECT_EQ(TextOf(*component, "CpQuotedCost"), "1000, USD");
  EXPECT_EQ(TextOf(*component, "CpTotalCost"), "2500, EUR");
  EXPECT_EQ(TextOf(*component, "CpWeight"), "12.5, LB");
  // The last cost sets the material currency unit.
  EXPECT_EQ(TextOf(*component, "CpMaterialCurrencyUnit"), "EUR");
  // The component has one material currency unit, which the later cost overwrites, but each cost
  // also keeps a currency of its own.
  EXPECT_EQ(component->GetCurrency("CpQuotedCost"), "USD");
  EXPECT_EQ(component->GetCurrency("CpTotalCost"), "EUR");
}

TEST(RelocationPassTest, LabourHoursFollowTheMMFactor) {
  ScaleJob job(Project(kAttributes), kRules);
  job.ctx.m_dCM = 1;
  // Either factor differing from 1 is enough to start the pass, so the cost factor can stay at 1.
  // The hours become 100 x 1.5 = 150.
  job.ctx.m_dMM = 1.5;
  auto component = job.Component("A1");

  job.ctx.UpdateComponentForReloc("DCT TANK", component.get());

  // A search and not a comparison, because the costs and the weight leave records in the same
  // report.
  EXPECT_NE(job.Report().find("\n||CpLaborHours|100.000000|150.000000|HOURS\n"), std::string::npos);
  EXPECT_EQ(TextOf(*component, "CpLaborHours"), "150, HOURS");
  EXPECT_EQ(TextOf(*component, "CpTotalCost"), "2500, EUR");
}

// The results show how a key was classed: 15 means labour, GBP as the material currency means
// cost, and 10 with no currency means neither.
TEST(RelocationPassTest, KeyClassesMatchByPrefixOrWholeNameInAnyCase) {
  struct Case {
    const char* key;
    double expected;       // from 10 with MM 1.5
    const char* currency;  // CpMaterialCurrencyUnit afterwards
  };
  // CpLaborHoursPipe is labour because its beginning is enough, while CpAdditionLaborHoursX is
  // not, because CpAdditionLaborHours must be the whole name. The cost names show the same two
  // kinds of match.
  const Case cases[] = {
      {"CpLaborHoursPipe", 15, "<none>"},
      {"cplaborhours", 15, "<none>"},
      {"Setting labor hours x", 15, "<none>"},
      {"CpAdditionLaborHours", 15, "<none>"},
      {"CpAdditionLaborHoursX", 10, "<none>"},
      {"CpTotalCostPipe", 10, "GBP"},
      {"cpmaterialcost", 10, "GBP"},
      {"CpAdditionMaterialCost", 10, "GBP"},
      {"CpAdditionMaterialCostX", 10, "<none>"},
      {"Equipment Cost", 10, "GBP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Each case needs its own job: a currency set on a shared component would still be there for
    // the next case.
    ScaleJob job(Project(std::string(R"({")") + c.key + R"(": {"value": 10, "units": "GBP"}})"),
                 std::string("[DCT TANK]\n") + c.key + " = 1\n");
    job.ctx.m_dCM = 1;
    job.ctx.m_dMM = 1.5;
    auto component = job.Component("A1");
    job.ctx.UpdateComponentForReloc("DCT TANK", component.get());

    double number = 0;
    char units[128];
    ASSERT_TRUE(component->GetValue(c.key, number, units));
    EXPECT_EQ(number, c.expected);
    EXPECT_EQ(TextOf(*component, "CpMaterialCurrencyUnit"), c.currency);
  }
}

// The section is _Nozzles in the rules and _NOZZLES in the call, so its name must match in any
// letter case. The record of the hours, 100 x 2 = 200, opens the report because no quoted cost
// comes before it.
TEST(RelocationPassTest, NozzlesSectionLeavesTheQuotedCostAloneAndProcessesTheKeys) {
  ScaleJob job(Project(kAttributes), "[_Nozzles]\nCpLaborHours = 1\n");
  job.ctx.m_dCM = 1;
  job.ctx.m_dMM = 2;
  auto component = job.Component("A1");

  EXPECT_EQ(job.ctx.UpdateComponent("_NOZZLES", component.get(), 1.0), 1);

  EXPECT_EQ(job.Report(), "\n||CpLaborHours|100.000000|200.000000|HOURS\n");
  EXPECT_EQ(TextOf(*component, "CpMaterialCurrencyUnit"), "<none>");
}

// The quoted cost is handled before the section is found missing, so a result of 0 does not mean
// that the component was left untouched.
TEST(RelocationPassTest, MissingSectionGivesZeroAfterTheQuotedCost) {
  ScaleJob job(Project(kAttributes), kRules);
  job.ctx.m_dCM = 1.1;
  job.ctx.m_dMM = 1;
  auto component = job.Component("A1");

  EXPECT_EQ(job.ctx.UpdateComponent("OTHER", component.get(), 1.0), 0);
  EXPECT_EQ(job.Report(), "||Quoted cost/item|1000.000000|1000.000000|USD\n");
  EXPECT_EQ(TextOf(*component, "CpMaterialCurrencyUnit"), "USD");
}

// Class is passed over although it holds the number 4. The others fail on a text, on a list that
// begins with an empty entry, and on an absent attribute. The good key comes last, which proves
// that the pass goes on after each of them.
TEST(RelocationPassTest, KeysWithoutAUsableNumberArePassedOver) {
  ScaleJob job(Project(R"({"Class": 4, "CpLaborHoursText": "many", "CpLaborHoursList": ["", "3"],
                           "CpLaborHoursGood": 4})"),
               "[DCT TANK]\nClass = 1\nCpLaborHoursText = 1\nCpLaborHoursList = 1\n"
               "CpLaborHoursAbsent = 1\nCpLaborHoursGood = 1\n");
  job.ctx.m_dCM = 1;
  job.ctx.m_dMM = 2;
  auto component = job.Component("A1");

  job.ctx.UpdateComponentForReloc("DCT TANK", component.get());

  EXPECT_EQ(job.Report(), "\n||CpLaborHoursGood|4.000000|8.000000|\n");
  EXPECT_EQ(TextOf(*component, "Class"), "4");
  EXPECT_EQ(TextOf(*component, "CpLaborHoursText"), "many");
  EXPECT_EQ(TextOf(*component, "CpLaborHoursGood"), "8");
}

// Objects of class 1705 are written back as the number text and the
// currency on two lines, which the model stores as the number with its
// currency; other objects get the trimmed number alone.
TEST(RelocationPassTest, ClassDecidesHowTheValueIsWrittenBack) {
  struct Case {
    long classId;
    const char* value;
    const char* written;
  };
  // The values are JSON texts with their quotes, not numbers with units. Class 0 therefore loses
  // USD from "1500, USD", while class 1705 keeps it; a text without a currency comes back the
  // same.
  const Case cases[] = {
      {1705, R"("1500, USD")", "1500, USD"},
      {0, R"("1500, USD")", "1500"},
      {1705, R"("1500.25")", "1500.25"},
      {0, R"("12.5, USD")", "12.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.classId << " " << c.value);
    ScaleJob job(Project(std::string(R"({"CpTotalCost": )") + c.value + "}", c.classId),
                 "[DCT TANK]\nCpTotalCost = 1\n");
    job.ctx.m_dCM = 1.2;
    job.ctx.m_dMM = 1;
    auto component = job.Component("A1");
    job.ctx.UpdateComponentForReloc("DCT TANK", component.get());
    EXPECT_EQ(TextOf(*component, "CpTotalCost"), c.written);
  }
}

// Here the currency comes from the units of a stored number instead of from a text, and class 1705
// must still end up with both parts.
TEST(RelocationPassTest, ClassWithCurrencyLineKeepsTheNumberAndCurrencyOfANumber) {
  ScaleJob job(Project(R"({"CpTotalCost": {"value": 1500, "units": "USD"}})", 1705),
               "[DCT TANK]\nCpTotalCost = 1\n");
  job.ctx.m_dCM = 1.2;
  job.ctx.m_dMM = 1;
  auto component = job.Component("A1");

  job.ctx.UpdateComponentForReloc("DCT TANK", component.get());

  EXPECT_EQ(TextOf(*component, "CpTotalCost"), "1500, USD");
  EXPECT_EQ(TextOf(*component, "CpMaterialCurrencyUnit"), "USD");
  EXPECT_EQ(job.Report(), "\n||CpTotalCost|1500.000000|1500.000000|USD\n");
}

// A labour value that the MM factor makes infinite or not a number has no
// number text; the attribute keeps its number rather than becoming a text.
TEST(RelocationPassTest, LabourValueWithoutAFiniteResultKeepsItsNumber) {
  struct Case {
    double mm;
    long classId;
    const char* record;
  };
  // 100 x 1e307 is 1e309, above the largest double of about 1.8e308, so the product is infinite.
  // NaN is tried with both classes because they write values back differently.
  const Case cases[] = {
      {std::nan(""), 0, "\n||CpLaborHours|100.000000|nan|HOURS\n"},
      {std::nan(""), 1705, "\n||CpLaborHours|100.000000|nan|HOURS\n"},
      {1e307, 0, "\n||CpLaborHours|100.000000|inf|HOURS\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mm << " " << c.classId);
    ScaleJob job(Project(R"({"CpLaborHours": {"value": 100, "units": "HOURS"}})", c.classId),
                 "[DCT TANK]\nCpLaborHours = 1\n");
    job.ctx.m_dCM = 1;
    job.ctx.m_dMM = c.mm;
    auto component = job.Component("A1");
    job.ctx.UpdateComponentForReloc("DCT TANK", component.get());

    // The record shows the computed nan or inf although the attribute still holds 100, so this
    // report does not prove what was stored.
    EXPECT_EQ(job.Report(), c.record);
    EXPECT_EQ(TextOf(*component, "CpLaborHours"), "100, HOURS");
  }
}

}  // namespace
