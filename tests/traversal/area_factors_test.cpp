// The Scale entry point with a factor per area (a KORVAN_ANALYZER record).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/scale_job.h"

namespace {

using zetest::ScaleJob;

constexpr const char* kThreeAreas = R"({
  "format": "ze-project 1",
  "areas": [
    {"name": "AREA    ONE", "attributes": {"CpAreaLength": 120},
     "components": [{"name": "PUMP          P-1", "attributes": {"CpWeight": 10}}]},
    {"name": "AREA    TWO", "attributes": {"CpAreaLength": 50},
     "components": [{"name": "PUMP          P-2", "attributes": {"CpWeight": 20}}]},
    {"name": "AREA    THREE",
     "components": [{"name": "PUMP          P-3", "attributes": {"CpWeight": 30}}]}
  ]})";

constexpr const char* kRules =
    "[AREA]\n"
    "CpAreaLength = 1\n"
    "[PUMP]\n"
    "CpWeight = 1\n";

using Entries = std::vector<std::pair<std::string, int>>;

std::unique_ptr<KORVAN_ANALYZER> Record(const Entries& entries) {
  auto record = std::make_unique<KORVAN_ANALYZER>();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::snprintf(record->aAreas[i].szName, sizeof record->aAreas[i].szName, "%s",
                  entries[i].first.c_str());
    record->aAreas[i].nPercent = entries[i].second;
  }
  record->nCount = static_cast<std::int32_t>(entries.size());
  return record;
}

int ScaleByArea(ScaleJob& job, const KORVAN_ANALYZER& record) {
  return job.ctx.Scale(record, 1, 1, "60", "60", 1, CStrList(), 0);
}

// The area records of the report, each as "<name> <percent text>".
std::vector<std::string> AreaRecords(const std::string& report) {
  std::vector<std::string> records;
  for (std::size_t at = report.find("\n\nArea|"); at != std::string::npos;
       at = report.find("\n\nArea|", at + 1)) {
    const std::size_t name = at + 7;
    const std::size_t nameEnd = report.find('\n', name);
    const std::size_t factor = report.find("Scale Factor: ", nameEnd) + 14;
    records.push_back(report.substr(name, nameEnd - name) + " " +
                      report.substr(factor, report.find(' ', factor) - factor));
  }
  return records;
}

TEST(ScaleByArea, VisitsOnlyTheAreasOfTheRecordEachWithItsFactor) {
  ScaleJob job(kThreeAreas, kRules);
  const auto record = Record({{"AREA    ONE", 150}, {"AREA    TWO", 100}});
  EXPECT_EQ(ScaleByArea(job, *record), 1);
  EXPECT_EQ(job.ReportAfterTime(),
            "\n\nScale Factor: 0.000000  Percent\nCM:1.000000\nMM:1.000000\n\n\n"
            "\n\nArea|AREA    ONE\n\nScale Factor: 150.000000  Percent\n\n"
            "\n||CpAreaLength|120.000000|180.000000|\n"
            "\nPUMP|P-1\n"
            "\n||CpWeight|10.000000|15.000000|\n"
            // Right after the components of the area whose factor is not 1.
            "\n\nAll Streams\n\n\nSimulator Streams\n\n\nRaw materials\n"
            "\n\nArea|AREA    TWO\n\nScale Factor: 100.000000  Percent\n\n"
            "\nPUMP|P-2\n");
  // Percent 100 relocates only: the area's own rules are not applied.
  EXPECT_EQ(ScaleJob::Number(*job.Area("AREA    TWO"), "CpAreaLength"), 50);
  EXPECT_EQ(ScaleJob::Number(*job.Component("AREA    THREE", 0), "CpWeight"), 30);
  EXPECT_EQ(job.StatusTexts(4),
            (std::vector<std::string>{
                "Scaling up the project. Please wait ...", "Scaling up project area: ONE",
                "Scaling up process streams", "Scaling up process simulator streams",
                "Scaling up raw material and product streams", "Scaling up project area: TWO"}));
  // The area left out does not hold the progress back; the streams and the
  // rates of the one scaled area add 1 each.
  EXPECT_EQ(zescale::ProgressNow(), 97);
}

TEST(ScaleByArea, FirstMatchingEntryGivesTheFactor) {
  struct Case {
    const char* what;
    Entries entries;
    int count;  // -1: the number of entries
    std::vector<std::string> visited;
  };
  std::vector<Case> cases = {
      {"duplicate names",
       {{"AREA    TWO", 200}, {"AREA    TWO", 300}},
       -1,
       {"AREA    TWO 200.000000"}},
      {"record order does not matter",
       {{"AREA    THREE", 50}, {"AREA    ONE", 250}},
       -1,
       {"AREA    ONE 250.000000", "AREA    THREE 50.000000"}},
      {"names compare exactly", {{"area    one", 150}, {"AREA    ONE ", 150}}, -1, {}},
      {"count 0", {{"AREA    ONE", 150}}, 0, {}},
      {"negative count", {{"AREA    ONE", 150}}, -4, {}},
      {"entries beyond the count are not read",
       {{"AREA    ONE", 150}, {"AREA    TWO", 150}},
       1,
       {"AREA    ONE 150.000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScaleJob job(kThreeAreas, kRules);
    auto record = Record(c.entries);
    if (c.count != -1) record->nCount = c.count;
    EXPECT_EQ(ScaleByArea(job, *record), 1);
    EXPECT_EQ(AreaRecords(job.Report()), c.visited);
    // 90 for the areas; every area visited here has a factor other than 1,
    // after which the streams and the rates add 1 each.
    EXPECT_EQ(zescale::ProgressNow(), 95 + 2 * static_cast<int>(c.visited.size()));
  }
}

TEST(ScaleByArea, CountAbove300ReadsTheWholeArrayOnly) {
  ScaleJob job(kThreeAreas, kRules);
  auto record = Record({});
  std::snprintf(record->aAreas[299].szName, sizeof record->aAreas[299].szName, "AREA    TWO");
  record->aAreas[299].nPercent = 120;
  record->nCount = 5000;
  EXPECT_EQ(ScaleByArea(job, *record), 1);
  EXPECT_EQ(AreaRecords(job.Report()), std::vector<std::string>{"AREA    TWO 120.000000"});
}

TEST(ScaleByArea, HeaderShowsTheFactorOnlyWhenAllEntriesShareIt) {
  struct Case {
    Entries entries;
    const char* header;
  };
  const Case cases[] = {
      {{{"AREA    ONE", 150}, {"AREA    TWO", 150}}, "Scale Factor: 150.000000  Percent\n"},
      {{{"AREA    ONE", 100}}, "Scale Factor: 100.000000  Percent\n"},
      {{{"AREA    ONE", 150}, {"AREA    TWO", 200}}, "Scale Factor: 0.000000  Percent\n"},
      {{}, "Scale Factor: 0.000000  Percent\n"},
  };
  for (const Case& c : cases) {
    ScaleJob job(kThreeAreas, kRules);
    ScaleByArea(job, *Record(c.entries));
    const std::string report = job.ReportAfterTime();
    EXPECT_EQ(report.substr(0, report.find("CM:")), std::string("\n\n") + c.header) << report;
  }
}

}  // namespace
