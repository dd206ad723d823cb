// Template limits: what GetTemplateInfo gathers from a template, and how
// InRange holds a scaled value.
#include <gtest/gtest.h>

#include <string>

#include "support/scale_job.h"

namespace {

using zetest::ScaleJob;

// InRange returns 1 for a value within the limits and 0 otherwise, and may change the value in
// place. A value that falls too low is raised to the minimum, but one that climbs too high returns
// to the original. If the original was already beyond the same limit, the scaled value stays.
TEST(InRangeTest, OutcomesFollowTheDirectionOfTheCrossedLimit) {
  struct Case {
    const char* min;
    const char* max;
    double original;
    double scaled;
    int result;
    double after;
  };
  // In the crossed limits, 50 is raised to the minimum of 100 and not checked again against the
  // maximum of 10. In the last row 120 is above 10, but so was the original 150, hence 120 stays
  // with a result of 0.
  const Case cases[] = {
      {"10", "100", 18, 5, 0, 10},      // below the minimum: raised to it
      {"10", "100", 4, 5, 0, 5},        // original already below: stays
      {"10", "100", 10, 5, 0, 10},      // original at the minimum
      {"10", "100", 80, 150, 0, 80},    // above the maximum: back to the original
      {"10", "100", 120, 150, 0, 150},  // original already above: stays
      {"10", "100", 100, 150, 0, 100},  // original at the maximum
      {"10", "100", 50, 100, 1, 100},   // a limit itself is within
      {"10", "100", 50, 10, 1, 10},       {"", "", 50, -1e9, 1, -1e9},  // no limits
      {"   ", "100", 50, -5, 1, -5},                                    // blanks only: no minimum
      {"10  ", "100\t", 50, 5, 0, 10},     // trailing blanks are removed
      {"ten", "lots", 50, 5000, 1, 5000},  // not numbers: no limits
      {"100", "10", 150, 50, 0, 100},      // minimum above maximum: only the minimum acts
      {"100", "10", 150, 120, 0, 120},     // within the minimum, beyond the maximum: stays
  };
  zetest::ScopedWorkDir dir;
  zetest::CapturedMessages messages;
  // The limits come in as arguments, so one context without a project serves all cases. It is
  // declared last and therefore destroyed first, before the message capture and the work
  // directory.
  CzeScale ctx("P", "S", "none.ini", "", "report.txt", 0, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "[" << c.min << "," << c.max << "] " << c.original << " -> " << c.scaled);
    // InRange writes through the pointer, so it gets a copy of the constant case.
    double value = c.scaled;
    EXPECT_EQ(ctx.InRange(c.min, c.max, c.original, &value), c.result);
    EXPECT_EQ(value, c.after);
  }
}

// The two templates of class 2298 share the area's name and differ in their units set. FEET with
// 100, or M with 30, tells which of them was chosen.
std::string Project(const std::string& slots) {
  return R"({"format": "ze-project 1", "project": "PLANT", "scenario": "BASE",
    "areas": [{"name": "A1", "attributes": {},
               "components": [{"name": "DCT TANK      T-1", "template": "T"}]}],
    "templates": [
      {"name": "T", "slots": )" +
         slots + R"(},
      {"class": 2298, "name": "A1", "units_set": "I-P",
       "slots": {"CpAreaLength": {"Units": "FEET", "Default": "100"}}},
      {"class": 2298, "name": "A1", "units_set": "METRIC",
       "slots": {"CpAreaLength": {"Units": "M", "Default": "30"}}}]})";
}

// The texts and the default start with markers that no slot here supplies. A marker still present
// after the call shows that GetTemplateInfo left that argument alone.
struct Info {
  int result = 0;
  std::string max = "<max>";
  std::string min = "<min>";
  std::string units = "<units>";
  std::string display = "<display>";
  double defaultValue = -1;
};

// The strings go in loaded with the markers and are read back after the call. GetTemplateInfo
// takes the maximum before the minimum, the reverse of InRange; swapped arguments would still
// compile.
Info AskTemplate(CzeScale& ctx, CzeValueObject* object, const char* name) {
  Info info;
  CzeString max(info.max), min(info.min), units(info.units), display(info.display);
  info.result = ctx.GetTemplateInfo(object, name, max, min, &info.defaultValue, units, display);
  info.max = max.Text();
  info.min = min.Text();
  info.units = units.Text();
  info.display = display.Text();
  return info;
}

TEST(TemplateInfoTest, GathersWhatTheSlotGivesAndLeavesTheRest) {
  ScaleJob job(Project(R"({
      "Full": {"Display Name": "Full slot", "Units": "SF", "Default": "12.5",
               "Min": "1", "Max": "500", "Data Length": "2"},
      "Length3": {"Data Length": "3"},
      "Length0": {"Data Length": "0"},
      "LengthText": {"Data Length": "abc", "Default": "ten"},
      "Bare": {"Units": "FEET"}})"),
               "");
  auto component = job.Component("A1");
  ASSERT_TRUE(component);

  const Info full = AskTemplate(job.ctx, component.get(), "Full");
  EXPECT_EQ(full.result, 1);
  EXPECT_EQ(full.defaultValue, 12.5);
  // The slot also has a data length of 2, so 500 shows that an explicit maximum takes precedence
  // over the length.
  EXPECT_EQ(full.max, "500");
  EXPECT_EQ(full.min, "1");
  EXPECT_EQ(full.units, "SF");
  EXPECT_EQ(full.display, "Full slot");

  struct Case {
    const char* slot;
    int result;
    const char* max;
    const char* min;
    const char* units;
  };
  // Without a maximum, the data length gives the largest number of that many digits: 3 gives 999,
  // while 0 and "abc" give 0. The result is 0 in each row because none has a numeric default, even
  // where a maximum or units were found.
  const Case cases[] = {
      {"Length3", 0, "999", "<min>", "<units>"},   {"Length0", 0, "0", "<min>", "<units>"},
      {"LengthText", 0, "0", "<min>", "<units>"},  // a default that is not a number
      {"Bare", 0, "<max>", "<min>", "FEET"},       // neither maximum nor data length
      {"Unknown", 0, "<max>", "<min>", "<units>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const Info info = AskTemplate(job.ctx, component.get(), c.slot);
    EXPECT_EQ(info.result, c.result);
    EXPECT_EQ(info.max, c.max);
    EXPECT_EQ(info.min, c.min);
    EXPECT_EQ(info.units, c.units);
    EXPECT_EQ(info.defaultValue, -1);
  }
}

TEST(TemplateInfoTest, AreaUsesTheAreaTemplateOfItsNameForTheProjectUnits) {
  ScaleJob job(Project("{}"), "");
  CzeProjectObject area("A1", kClassArea, *job.project, 0);
  ASSERT_TRUE(area.IsValid());

  // Lower case must still find the units set named I-P.
  text_copy(job.ctx.m_szUnits, "i-p");
  const Info ip = AskTemplate(job.ctx, &area, "CpAreaLength");
  EXPECT_EQ(ip.result, 1);
  EXPECT_EQ(ip.units, "FEET");
  EXPECT_EQ(ip.defaultValue, 100);

  // Only the context's units change between the two calls, so the template has to be chosen anew
  // at each call and not kept with the area.
  text_copy(job.ctx.m_szUnits, "METRIC");
  const Info metric = AskTemplate(job.ctx, &area, "CpAreaLength");
  EXPECT_EQ(metric.units, "M");
  EXPECT_EQ(metric.defaultValue, 30);
}

// The area has no CpAreaLength, so the template's default serves as the original: 100 x 2 = 200.
// The test does not set the units itself, so FEET depends on those the context starts with.
TEST(TemplateInfoTest, AbsentAreaAttributeIsScaledFromTheAreaTemplateDefault) {
  ScaleJob job(Project("{}"), "[AREA]\nCpAreaLength = 1\n");
  CzeProjectObject area("A1", kClassArea, *job.project, 0);

  job.ctx.UpdateComponent("AREA", &area, 2.0);

  EXPECT_EQ(zetest::TextOf(area, "CpAreaLength"), "200, FEET");
  EXPECT_EQ(job.Report(), "\n||CpAreaLength|100.000000|200.000000|FEET\n");
}

}  // namespace
