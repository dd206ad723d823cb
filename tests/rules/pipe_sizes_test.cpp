// Standard pipe sizes: the tables, the lookup, and the two pipe diameter
// rule words end to end, with the buried configuration switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/module_state.h"
#include "rules/pipe_sizes.h"
#include "support/scale_job.h"

namespace {

using zetest::ScaleJob;
using zetest::TextOf;

std::string Project(const std::string& attributes) {
  // The template gives the diameter other units, which the rule words must
  // not convert into.
  return R"({"format": "ze-project 1", "project": "PLANT", "scenario": "BASE",
    "areas": [{"name": "A1", "components": [{"name": "PIPE LINE     P-1", "template": "T",
      "attributes": )" +
         attributes + R"(}]}],
    "templates": [{"name": "T", "slots": {"CpDiameter": {"Units": "FEET"}}}]})";
}

// std::to_string writes six decimals, so 2.6 goes in as 2.600000 and finer digits would be lost.
std::string Diameter(double value) {
  return R"({"CpDiameter": {"value": )" + std::to_string(value) + R"(, "units": "INCH"}})";
}

// Sets the pipe settings that the context would have read from the project.
void SetPipeSettings(const char* units, int standard) {
  // Both settings are globals that outlast a job and carry over into later tests. Each case
  // therefore sets them again, after its job has been made.
  text_copy(g_szPipeDiameterUnits, units);
  g_nPipeStandard = standard;
}

// The factor of 2 has no effect in the rules used with this helper: their exponent is 0 and 2 to
// the power 0 is 1. Only the rounding in the table can change the diameter.
double DiameterAfter(ScaleJob& job) {
  auto component = job.Component("A1");
  job.ctx.UpdateComponent("PIPE", component.get(), 2.0);
  double number = 0;
  char units[128];
  EXPECT_TRUE(component->GetValue("CpDiameter", number, units));
  // The diameter keeps its INCH even when the settings choose a millimetre table; the setting
  // picks a table and does not relabel the value.
  EXPECT_STREQ(units, "INCH");
  return number;
}

// FindInTable replaces a value with the smallest size that is not below it, and leaves a value
// above the largest size alone. The test compares the tables with its own lists through such
// lookups.
TEST(PipeSizesTest, TablesHoldExactlyTheStandardSizes) {
  struct Table {
    const char* name;
    const double* table;
    std::vector<double> sizes;
  };
  const Table tables[] = {
      {"inch", g_adPipeSizesInch, {0.5, 0.75, 1,  1.25, 1.5, 2,  2.5, 3,  3.5, 4,   5,   6,  8,
                                   10,  12,   14, 16,   18,  20, 24,  30, 36,  42,  48,  54, 60,
                                   72,  76,   80, 84,   86,  90, 94,  98, 102, 106, 110, 114}},
      {"mm", g_adPipeSizesMM, {15,   20,   25,   32,   40,   50,   65,   80,   90,   100,
                               125,  150,  200,  250,  300,  350,  400,  450,  500,  600,
                               750,  900,  1050, 1200, 1350, 1500, 1800, 1900, 2000, 2100,
                               2200, 2300, 2400, 2500, 2600, 2800, 2900, 3000}},
      {"di inch 1",
       g_adDIPipeSizesInchStd1,
       {3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 24, 30, 36, 42, 48, 54, 60, 64}},
      {"di inch 2",
       g_adDIPipeSizesInchStd2,
       {3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 24, 28, 32, 36, 40, 48, 56, 60, 64}},
      {"di mm 1",
       g_adDIPipeSizesMMStd1,
       {80, 100, 150, 200, 250, 300, 350, 400, 450, 500, 600, 750, 900, 1050, 1200, 1350, 1500,
        1600}},
      {"di mm 2",
       g_adDIPipeSizesMMStd2,
       {80, 100, 150, 200, 250, 300, 350, 400, 450, 500, 600, 700, 800, 900, 1000, 1200, 1400, 1500,
        1600}},
  };
  zetest::ScopedWorkDir dir;
  zetest::CapturedMessages messages;
  CzeScale ctx("P", "S", "none.ini", "", "report.txt", 0, nullptr);
  for (const Table& t : tables) {
    SCOPED_TRACE(t.name);
    // Half the smallest size must rise to it, so 0.25 becomes 0.5 in the inch table.
    double below = t.sizes.front() / 2;
    ctx.FindInTable(t.table, &below);
    EXPECT_EQ(below, t.sizes.front());
    // Every size is found as itself, and every value between two sizes
    // rounds up to the next: the table holds these sizes and no others.
    for (std::size_t i = 0; i < t.sizes.size(); ++i) {
      // The lookup overwrites its argument, so each probe is a separate variable.
      double exact = t.sizes[i];
      ctx.FindInTable(t.table, &exact);
      EXPECT_EQ(exact, t.sizes[i]);
      // The largest size has no next one, and reading it would run past the end of the list.
      if (i + 1 == t.sizes.size()) continue;
      // Between 20 and 24 inches the probe is 22, which must become 24.
      double between = (t.sizes[i] + t.sizes[i + 1]) / 2;
      ctx.FindInTable(t.table, &between);
      EXPECT_EQ(between, t.sizes[i + 1]);
    }
    // In the inch table this is 114.5, for which no size is large enough.
    double above = t.sizes.back() + 0.5;
    ctx.FindInTable(t.table, &above);
    EXPECT_EQ(above, t.sizes.back() + 0.5);
  }
}

// INCH or MM as the diameter units, in any letter case, decides the table whatever the project
// uses. With other or empty units the project's set decides: 85 becomes 86 under I-P and 90 under
// METRIC.
TEST(PipeSizesTest, PipeDiameterRuleRoundsUpInTheTableOfTheUnits) {
  struct Case {
    const char* diameterUnits;
    const char* projectUnits;
    double value;
    double expected;
  };
  const Case cases[] = {
      {"INCH", "METRIC", 2.6, 3}, {"inch", "METRIC", 3, 3},    {"INCH", "METRIC", 0.1, 0.5},
      {"INCH", "METRIC", 7, 8},   {"INCH", "METRIC", 85, 86},  {"INCH", "METRIC", 120, 120},
      {"MM", "I-P", 660, 750},    {"mm", "I-P", 85, 90},       {"MM", "I-P", 3500, 3500},
      {"OTHER", "i-p", 7, 8},     {"OTHER", "METRIC", 85, 90}, {"", "I-P", 85, 86},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.diameterUnits) + " " + c.projectUnits + " " +
                 std::to_string(c.value));
    ScaleJob job(Project(Diameter(c.value)), "[PIPE]\nCpDiameter = 0, _pipe_diameter_\n");
    text_copy(job.ctx.m_szUnits, c.projectUnits);
    // The pipe standard code plays no part in this rule.
    SetPipeSettings(c.diameterUnits, 0);
    EXPECT_EQ(DiameterAfter(job), c.expected);
  }
}

// Units and standard choose the table together: 26 inches becomes 30 under standard 1 and 28 under
// standard 2. There is no fallback to the project's units here, so units other than INCH or MM, or
// a standard of 0, leave 650 as it is.
TEST(PipeSizesTest, DuctileIronRuleUsesTheTableOfUnitsAndStandard) {
  struct Case {
    const char* diameterUnits;
    int standard;
    double value;
    double expected;
  };
  const Case cases[] = {
      {"MM", 2, 650, 700},   {"mm", 1, 650, 750},    {"INCH", 1, 26, 30},   {"INCH", 2, 26, 28},
      {"INCH", 0, 650, 650}, {"OTHER", 1, 650, 650}, {"MM", 1, 2000, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.diameterUnits) + " " + std::to_string(c.standard));
    ScaleJob job(Project(Diameter(c.value)), "[PIPE]\nCpDiameter = 0, _di_pipe_diameter_\n");
    // The project's units play no part in this rule.
    text_copy(job.ctx.m_szUnits, "I-P");
    SetPipeSettings(c.diameterUnits, c.standard);
    EXPECT_EQ(DiameterAfter(job), c.expected);
  }
}

// The switch compares the original diameter and the final one with 14. Going from below 14 to 14
// or more turns TYPE 1 into TYPE 2, and the opposite crossing turns TYPE 2 into TYPE 1. The final
// diameter is the rounded one: 12 x 1.1 = 13.2 would not cross, but 14 from the table does.
TEST(PipeSizesTest, BuriedConfigurationSwitchesWhereTheDiameterCrossesFourteen) {
  struct Case {
    const char* type;
    double diameter;
    double factor;
    int standard;
    double expected;
    const char* typeAfter;
  };
  // The type is recognised in any letter case and written in capitals. TYPE 3 crosses 14 just as
  // the first row does but has no counterpart to switch to. In the last row standard 0 gives no
  // table, so 12 x 1.25 = 15 stays unrounded.
  const Case cases[] = {
      {"TYPE 1", 12, 1.1, 1, 14, "TYPE 2"},  // 13.2, rounded up to 14
      {"type 1", 12, 1.1, 1, 14, "TYPE 2"},
      {"TYPE 2", 16, 0.6875, 1, 12, "TYPE 1"},     // 11, rounded up to 12
      {"TYPE 1", 14, 16.0 / 14, 1, 16, "TYPE 1"},  // the original is not below 14
      {"TYPE 2", 12, 0.5, 1, 6, "TYPE 2"},         // the original is not 14 or more
      {"TYPE 3", 12, 1.1, 1, 14, "TYPE 3"},
      {"TYPE 1", 12, 1.25, 0, 15, "TYPE 2"},  // no table, the switch still runs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.diameter));
    ScaleJob job(Project(R"({"CpDiameter": {"value": )" + std::to_string(c.diameter) +
                         R"(, "units": "INCH"}, "CpBuriedConfiguration": ")" + c.type + R"("})"),
                 "[PIPE]\nCpDiameter = 1, _di_pipe_diameter_\n");
    SetPipeSettings("INCH", c.standard);
    auto component = job.Component("A1");
    // The exponent is 1 in this test, so the factor of the case multiplies the diameter directly.
    job.ctx.UpdateComponent("PIPE", component.get(), c.factor);

    double number = 0;
    char units[128];
    ASSERT_TRUE(component->GetValue("CpDiameter", number, units));
    EXPECT_EQ(number, c.expected);
    EXPECT_EQ(TextOf(*component, "CpBuriedConfiguration"), c.typeAfter);
  }
}

}  // namespace
