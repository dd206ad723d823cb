// The Scale entry points: settings, units of measure, the report header,
// the area loop with its records and status texts, and the progress value.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "keydata32.h"
#include "support/scale_job.h"

namespace {

using zetest::ScaleJob;

constexpr const char* kTwoAreas = R"({
  "format": "ze-project 1", "project": "PLANT", "scenario": "BASE",
  "areas": [
    {"name": "AREA    ONE", "attributes": {"CpAreaLength": 120},
     "components": [
       {"name": "PUMP          P-1", "attributes": {"CpWeight": 10}},
       {"name": "PUMP          P-2", "attributes": {"CpWeight": 20}}]},
    {"name": "AREA    TWO", "components": []}
  ]})";

constexpr const char* kRules =
    "[AREA]\n"
    "CpAreaLength = 1\n"
    "[PUMP]\n"
    "CpWeight = 1\n";

constexpr const char* kNoAreas = R"({"format": "ze-project 1", "areas": []})";

// What the streams and the rates of a project without any write after the
// areas.
constexpr const char* kEmptyStreams = "\n\nAll Streams\n\n\nSimulator Streams\n\n\nRaw materials\n";

int ScaleAll(ScaleJob& job, double factor, double cm = 1, double mm = 1) {
  return job.ctx.Scale(factor, cm, mm, "60", "60", 1, CStrList(), 0);
}

// A project of areas "AREA    A<i>" with the given numbers of components.
std::string ProjectOfAreas(const std::vector<int>& componentCounts) {
  nlohmann::json areas = nlohmann::json::array();
  for (std::size_t a = 0; a < componentCounts.size(); ++a) {
    nlohmann::json components = nlohmann::json::array();
    for (int c = 0; c < componentCounts[a]; ++c) {
      components.push_back({{"name", zetest::ComponentName("PUMP", "P-" + std::to_string(c))}});
    }
    areas.push_back({{"name", "AREA    A" + std::to_string(a)}, {"components", components}});
  }
  return nlohmann::json{{"format", "ze-project 1"}, {"areas", areas}}.dump();
}

using StatusWrite = std::tuple<int, int, std::string>;

std::vector<StatusWrite> Writes(const ScaleJob& job) {
  std::vector<StatusWrite> writes;
  for (const auto& write : job.status.writes)
    writes.emplace_back(write.progress, write.line, write.text);
  return writes;
}

TEST(ScaleDriver, HeaderShowsProjectLocalTimeAndFactorInPercent) {
  ScaleJob job(kNoAreas, kRules);
  const std::time_t before = std::time(nullptr);
  EXPECT_EQ(ScaleAll(job, 1.25, 1.1, 1.2), 1);
  const std::time_t after = std::time(nullptr);

  const std::string report = job.Report();
  const std::string head = "\n\nProject: PLANT\nTime: ";
  const std::string tail = "\n\nScale Factor: 125.000000  Percent\nCM:1.100000\nMM:1.200000\n\n\n" +
                           std::string(kEmptyStreams);
  ASSERT_EQ(report.size(), head.size() + 25 + tail.size()) << report;
  EXPECT_EQ(report.substr(0, head.size()), head);
  EXPECT_EQ(report.substr(head.size() + 25), tail);
  // The time text is the standard asctime text of the local time.
  const std::string time = report.substr(head.size(), 25);
  bool matched = false;
  for (std::time_t t = before; t <= after && !matched; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char expected[64];
    asctime_r(&local, expected);
    matched = time == expected;
  }
  EXPECT_TRUE(matched) << time;
}

TEST(ScaleDriver, OneFactorScalesAreasThenTheirComponents) {
  ScaleJob job(kTwoAreas, kRules);
  EXPECT_EQ(ScaleAll(job, 1.5), 1);
  EXPECT_EQ(job.ReportAfterTime(),
            "\n\nScale Factor: 150.000000  Percent\nCM:1.000000\nMM:1.000000\n\n\n"
            "\n\nArea|AREA    ONE\n\n"
            "\n||CpAreaLength|120.000000|180.000000|\n"
            "\nPUMP|P-1\n"
            "\n||CpWeight|10.000000|15.000000|\n"
            "\nPUMP|P-2\n"
            "\n||CpWeight|20.000000|30.000000|\n"
            "\n\nArea|AREA    TWO\n\n" +
                std::string(kEmptyStreams));
  EXPECT_EQ(ScaleJob::Number(*job.Area("AREA    ONE"), "CpAreaLength"), 180);
  const auto& committed = job.project->CommittedNames();
  EXPECT_NE(std::find(committed.begin(), committed.end(), "AREA    ONE"), committed.end());
  EXPECT_NE(std::find(committed.begin(), committed.end(), "PUMP          P-2"), committed.end());
}

TEST(ScaleDriver, FactorOneVisitsEverythingButLeavesAreasAlone) {
  ScaleJob job(kTwoAreas, kRules);
  EXPECT_EQ(ScaleAll(job, 1.0), 1);
  EXPECT_EQ(job.ReportAfterTime(),
            "\n\nScale Factor: 100.000000  Percent\nCM:1.000000\nMM:1.000000\n\n\n"
            "\n\nArea|AREA    ONE\n\n"
            "\nPUMP|P-1\n"
            "\nPUMP|P-2\n"
            "\n\nArea|AREA    TWO\n\n");
  EXPECT_EQ(ScaleJob::Number(*job.Area("AREA    ONE"), "CpAreaLength"), 120);
  const auto& committed = job.project->CommittedNames();
  EXPECT_EQ(std::find(committed.begin(), committed.end(), "AREA    ONE"), committed.end());
  EXPECT_NE(std::find(committed.begin(), committed.end(), "PUMP          P-1"), committed.end());
}

TEST(ScaleDriver, StatusNamesThePhaseEachAreaAndEachComponent) {
  ScaleJob job(kTwoAreas, kRules);
  ScaleAll(job, 1.5);
  // Two areas of 45 points each; the two components of the first take
  // 22.5 points apiece.
  const std::vector<StatusWrite> expected = {
      {3, 4, "Scaling up the project. Please wait ..."},
      {5, 4, "Scaling up project area: ONE"},
      {5, 3, ""},
      {5, 3, "Scaling up project component: P-1"},
      {27, 3, "Scaling up project component: P-2"},
      {50, 4, "Scaling up project area: TWO"},
      {50, 3, ""},
      // The streams and the rates after the areas' 90 points, 1 each.
      {96, 3, ""},
      {96, 4, "Scaling up process streams"},
      {96, 4, "Scaling up process simulator streams"},
      {97, 4, "Scaling up raw material and product streams"},
  };
  EXPECT_EQ(Writes(job), expected);
  EXPECT_FLOAT_EQ(g_fProgress, 97.0f);
}

TEST(ScaleDriver, AreaStatusLeavesOutTheFirstEightCharactersOfTheName) {
  struct Case {
    const char* name;
    const char* status;
  };
  const Case cases[] = {
      {"AREA    ONE", "Scaling up project area: ONE"},
      {"AREA    ", "Scaling up project area: "},
      {"AREA", "Scaling up project area: "},
      // Characters, not bytes: the prefix may hold a two-byte letter.
      {"ÁREA    ÖL", "Scaling up project area: ÖL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const nlohmann::json project = {
        {"format", "ze-project 1"},
        {"areas",
         nlohmann::json::array({{{"name", c.name}, {"components", nlohmann::json::array()}}})}};
    ScaleJob job(project.dump(), kRules);
    ScaleAll(job, 1.5);
    EXPECT_EQ(job.StatusTexts(4).at(1), c.status);
    // The area record shows the whole name.
    EXPECT_NE(job.Report().find(std::string("\n\nArea|") + c.name + "\n\n"), std::string::npos);
  }
}

TEST(ScaleDriver, ProgressStaysWithinTheAreasBudget) {
  const std::vector<std::vector<int>> projects = {
      {}, {4}, {0}, {3, 0, 7}, {13, 13, 13, 13, 13, 13, 13}, {1, 1000},
  };
  for (const auto& counts : projects) {
    SCOPED_TRACE(nlohmann::json(counts).dump());
    ScaleJob job(ProjectOfAreas(counts), kRules);
    ScaleAll(job, 2.0);
    int last = 0;
    for (const auto& write : job.status.writes) {
      EXPECT_GE(write.progress, last);
      EXPECT_LE(write.progress, 100);
      last = write.progress;
    }
    // 90 for the areas, then 1 for the streams and 1 for the rates.
    EXPECT_EQ(zescale::ProgressNow(), 97);
    EXPECT_NEAR(g_fProgress, 97.0f, 1e-3f);
  }
}

TEST(ScaleDriver, SecondJobGoesOnFromTheFirstAndStopsAtTheCeiling) {
  ScaleJob job(ProjectOfAreas({2, 3}), kRules);
  ScaleAll(job, 2.0);
  EXPECT_EQ(zescale::ProgressNow(), 97);
  job.status.writes.clear();
  ScaleAll(job, 2.0);
  ASSERT_FALSE(job.status.writes.empty());
  EXPECT_EQ(job.status.writes[1].progress, 97);
  for (const auto& write : job.status.writes) EXPECT_LE(write.progress, 100);
  EXPECT_EQ(g_fProgress, 100.0f);
}

TEST(ScaleDriver, StoresTheJobSettings) {
  ScaleJob job(kNoAreas, kRules);
  CStrList voltages;
  voltages.Append("400", 0);
  voltages.Append("230", 0);
  job.ctx.Scale(2.0, 1.1, 1.2, "50", "60", 1, voltages, 1);
  EXPECT_EQ(job.ctx.m_bReport, 1);
  EXPECT_EQ(job.ctx.m_dCM, 1.1);
  EXPECT_EQ(job.ctx.m_dMM, 1.2);
  EXPECT_STREQ(job.ctx.m_strFromFrequency.Text(), "50");
  EXPECT_STREQ(job.ctx.m_strToFrequency.Text(), "60");
  EXPECT_EQ(job.ctx.m_lstVoltages, voltages);
  EXPECT_EQ(job.ctx.m_bElectrical, 1);
}

TEST(ScaleDriver, ReportSwitchOffWritesNothing) {
  ScaleJob job(kTwoAreas, kRules);
  job.ctx.Scale(1.5, 1, 1, "60", "60", 0, CStrList(), 0);
  EXPECT_EQ(job.Report(), "");
  EXPECT_EQ(ScaleJob::Number(*job.Area("AREA    ONE"), "CpAreaLength"), 180);
}

TEST(ScaleDriver, UnitsOfMeasureComeFromProjinfo) {
  struct Case {
    const char* projinfo;  // null: no file
    const char* units;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"[Project Information]\nUnits of Measure = METRIC\n", "METRIC", {}},
      {"[project information]\nunits of measure = I-P\n", "I-P", {}},
      {"[Project Information]\nCurrency = USD\n", "I-P", {}},
      {nullptr, "I-P", {"File: projinfo cannot be opened"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projinfo ? c.projinfo : "(no file)");
    ScaleJob job(kNoAreas, kRules);
    if (c.projinfo) zetest::WriteFile(job.dir.Path() / "projinfo", c.projinfo);
    text_copy(job.ctx.m_szUnits, "OLD");
    ScaleAll(job, 2.0);
    EXPECT_STREQ(job.ctx.m_szUnits, c.units);
    EXPECT_EQ(job.messages.Lines(), c.messages);
    // The file is closed again after it has been read.
    EXPECT_EQ(_ze_ld_27("projinfo", "Project Information"), 0);
  }
}

// Areas and bulk entries that share a name are each scaled once: listed by
// name and opened by name, the second is not the first again.
TEST(ScaleDriver, ElementsNamedAlikeAreEachScaledOnce) {
  const nlohmann::json pipe = {{"name", "PIPE"}, {"attributes", {{"CpB", 10}}}};
  const nlohmann::json component = {{"name", zetest::ComponentName("PUMP", "P-1")},
                                    {"bulks", {{{"id", 7115}, {"entries", {pipe, pipe}}}}}};
  const nlohmann::json area = {{"name", "AREA    TWIN"},
                               {"attributes", {{"CpAreaLength", 10}}},
                               {"components", {component}}};
  const std::string project =
      nlohmann::json{{"format", "ze-project 1"}, {"areas", {area, area}}}.dump();
  ScaleJob job(project, "[AREA]\nCpAreaLength = 1\n[NB2]\nCpB = 1\n");
  EXPECT_EQ(ScaleAll(job, 2.0), 1);

  const auto saved = nlohmann::json::parse(job.project->ToJson());
  for (const auto& scaled : saved["areas"]) {
    EXPECT_EQ(scaled["attributes"]["CpAreaLength"], 20);
    const auto& entries = scaled["components"][0]["bulks"][0]["entries"];
    EXPECT_EQ(entries[0]["attributes"]["CpB"], 20);
    EXPECT_EQ(entries[1]["attributes"]["CpB"], 20);
  }
}

}  // namespace
