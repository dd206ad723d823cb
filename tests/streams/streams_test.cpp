// Process and simulator streams, raw materials and products: what ScaleStreams
// and ScaleRawAndProd change and record, alone and through Scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "support/scale_job.h"

namespace {

using zetest::ScaleJob;

constexpr const char* kPlant = R"({
  "format": "ze-project 1", "project": "PLANT", "scenario": "BASE",
  "areas": [
    {"name": "AREA    ONE", "components": []},
    {"name": "AREA    TWO", "components": []}],
  "streams": [
    {"name": "S-1", "attributes": {
       "Total Mass Flow": {"value": 1000, "units": "LB/H"},
       "Liquid Mass Flow": {"value": 800, "units": "LB/H"}}},
    {"name": "S-2", "attributes": {"Liquid Mass Flow": {"value": 40, "units": "KG/H"}},
     "inherited": {"Vapor Mass Flow": {"value": 50, "units": "LB/H"}}},
    {"name": "SIM-1", "class": 3005,
     "attributes": {"Type": "B1", "Total Mass Flow": {"value": 7, "units": "LB/H"}}},
    {"name": "SIM-2", "class": 3005, "attributes": {"Type": "NOT THERE"}},
    {"name": "SIM-3", "class": 3005, "attributes": {}},
    {"name": "SYS-1", "class": 3205, "attributes": {"Type": "W1"}},
    {"name": "SYS-2", "class": 3205, "attributes": {"Type": "B1"}},
    {"name": "SIM-4", "class": 3005, "attributes": {"Type": "B1"}}],
  "simulator_cases": [
    {"name": "Run1", "type": 4, "objects": [
      {"name": "B1", "class": 705, "attributes": {
         "Solid Mass Flow": {"value": 30, "units": "LB/H"}}},
      {"name": "W1", "class": 905, "attributes": {
         "Total Mass Flow": {"value": 500, "units": "LB/H"}}}]}],
  "configurations": [
    {"class": 1805, "entries": [
      {"name": "FEED", "attributes": {"Rate": 200, "Description": "Feed"}},
      {"name": "NO RATE", "attributes": {"Description": "Catalyst"}},
      {"name": "TEXT RATE", "attributes": {"Rate": "about 5"}}]},
    {"class": 1905, "entries": [
      {"name": "PRODUCT", "attributes": {"Rate": 150, "Description": "Product"}}]}]
})";

// The scaling law's power differs from an exact one in the last digits.
::testing::AssertionResult Near(std::optional<double> value, double expected) {
  if (value && std::fabs(*value - expected) <= 1e-9 * std::fabs(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << (value ? std::to_string(*value) : "<none>") << " is not " << expected;
}

std::unique_ptr<CzeProjectObject> Stream(ScaleJob& job, long streamClass, int index) {
  std::unique_ptr<TList> list(job.project->GetStreams(streamClass));
  if (!list || index >= list->GetCount()) return nullptr;
  CzeObjectInfoNode node;
  node.Load(list->GetAt(index));
  return std::unique_ptr<CzeProjectObject>(node.InstantiateStream(*job.project, 0));
}

std::optional<double> SimObjectFlow(const char* object, long objectClass, const char* name) {
  CzeSimCase simCase(nullptr, "Run1", "PLANT", "BASE", 0, 4);
  CzeSimCaseObject found(object, objectClass, simCase, 0);
  return ScaleJob::Number(found, name);
}

std::optional<double> Rate(ScaleJob& job, long configClass, const char* entry) {
  CzeProjectStreamsConfig config(*job.project, configClass, 0);
  const std::unique_ptr<CzeValueObject> found(config.InstantiateEntry(entry));
  return found ? ScaleJob::Number(*found, "Rate") : std::nullopt;
}

TEST(ScaleStreams, ScalesProcessStreamsAndTheSimulatorCaseObjectsTheyName) {
  ScaleJob job(kPlant, "");
  g_fProgress = 40;
  EXPECT_EQ(job.ctx.ScaleStreams(1.5), 1);

  // A simulator stream's line carries the case object's name; a stream
  // whose Type names no object of its class gets none, and so does one
  // whose object an earlier stream named (SIM-4): it is scaled once. A
  // system stream reaches only objects of its own class (SYS-2 names a
  // simulator stream's object, and reaches none).
  EXPECT_EQ(job.Report(),
            "\n\nAll Streams\n\nStream|S-1\nStream|S-2"
            "\n\nSimulator Streams\n\nStream|B1"
            "\n\nSystem/Simulator Streams\n\nStream|W1");
  auto s1 = Stream(job, 0, 0);
  EXPECT_TRUE(Near(ScaleJob::Number(*s1, "Total Mass Flow"), 1500));
  EXPECT_TRUE(Near(ScaleJob::Number(*s1, "Liquid Mass Flow"), 1200));
  auto s2 = Stream(job, 0, 1);
  EXPECT_TRUE(Near(ScaleJob::Number(*s2, "Liquid Mass Flow"), 60));
  EXPECT_EQ(ScaleJob::Units(*s2, "Liquid Mass Flow"), "KG/H");
  // Read through inheritance, stored on the stream itself.
  EXPECT_TRUE(Near(ScaleJob::Number(*s2, "Vapor Mass Flow"), 75));
  EXPECT_EQ(ScaleJob::Units(*s2, "Vapor Mass Flow"), "LB/H");
  EXPECT_EQ(zetest::TextOf(*s2, "Total Mass Flow"), "<none>");
  EXPECT_EQ(zetest::TextOf(*s2, "Solid Mass Flow"), "<none>");

  EXPECT_TRUE(Near(SimObjectFlow("B1", 705, "Solid Mass Flow"), 45));
  EXPECT_TRUE(Near(SimObjectFlow("W1", 905, "Total Mass Flow"), 750));
  // The simulator stream's own flow is not the one scaled.
  EXPECT_EQ(ScaleJob::Number(*Stream(job, 3005, 0), "Total Mass Flow"), 7);

  EXPECT_FLOAT_EQ(g_fProgress, 41);
  EXPECT_EQ(job.StatusTexts(4), (std::vector<std::string>{"Scaling up process streams",
                                                          "Scaling up process simulator streams",
                                                          "Scaling up process streams"}));
  EXPECT_EQ(job.StatusTexts(3), std::vector<std::string>{""});
  // SetValue alone carries the change.
  EXPECT_EQ(job.project->CommitCount(), 0);
}

TEST(ScaleStreams, WithoutTheSimulatorCaseOnlyProcessStreamsAreScaled) {
  struct Case {
    const char* what;
    const char* project;
    const char* report;
  };
  const Case cases[] = {
      {"no case",
       R"({"format": "ze-project 1", "project": "PLANT", "scenario": "BASE",
           "streams": [{"name": "S-1", "attributes": {"Total Mass Flow": 10}},
                       {"name": "SIM-1", "class": 3005, "attributes": {"Type": "B1"}}]})",
       "\n\nAll Streams\n\nStream|S-1\n\nSimulator Streams\n"},
      {"the case of another scenario",
       R"({"format": "ze-project 1", "project": "PLANT", "scenario": "OTHER",
           "simulator_cases": [{"name": "Run1", "type": 4, "objects": []}]})",
       "\n\nAll Streams\n\n\nSimulator Streams\n"},
      {"a case without streams",
       R"({"format": "ze-project 1", "project": "PLANT", "scenario": "BASE",
           "simulator_cases": [{"name": "Run1", "type": 4, "objects": []}]})",
       "\n\nAll Streams\n\n\nSimulator Streams\n\n\nSystem/Simulator Streams\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScaleJob job(c.project, "");
    g_fProgress = 10;
    job.ctx.ScaleStreams(2);
    EXPECT_EQ(job.Report(), c.report);
    EXPECT_FLOAT_EQ(g_fProgress, 11);
  }
}

TEST(ScaleRawAndProd, ScalesEveryRateAndRecordsTheRateBeforeScaling) {
  ScaleJob job(kPlant, "");
  g_fProgress = 40;
  job.ctx.ScaleRawAndProd(1.5);

  // An entry without a readable rate shows 0, not the rate of the entry
  // before it.
  EXPECT_EQ(job.Report(),
            "\n\nRaw materials\n"
            "\nRaw Material|Feed|Rate|200.000000"
            "\nRaw Material|Catalyst|Rate|0.000000"
            "\nRaw Material||Rate|0.000000"
            "\n\nProducts\n"
            "\nProduct|Product|Rate|150.000000");
  EXPECT_TRUE(Near(Rate(job, 1805, "FEED"), 300));
  EXPECT_EQ(Rate(job, 1805, "NO RATE"), std::nullopt);
  EXPECT_TRUE(Near(Rate(job, 1905, "PRODUCT"), 225));
  EXPECT_FLOAT_EQ(g_fProgress, 41);
  EXPECT_EQ(job.StatusTexts(4),
            (std::vector<std::string>{"Scaling up raw material and product streams",
                                      "Scaling up product streams"}));
  // Each configuration once, after its entries.
  EXPECT_EQ(job.project->CommitCount(), 2);
}

TEST(ScaleRawAndProd, MissingOrEmptyConfigurations) {
  struct Case {
    const char* what;
    const char* configurations;
    const char* report;
    long commits;
  };
  const Case cases[] = {
      {"no raw materials: the products are left too",
       R"([{"class": 1905, "entries": [{"name": "P", "attributes": {"Rate": 1}}]}])",
       "\n\nRaw materials\n", 0},
      {"no products", R"([{"class": 1805, "entries": []}])", "\n\nRaw materials\n\n\nProducts\n",
       1},
      {"both without entries", R"([{"class": 1805, "entries": []}, {"class": 1905}])",
       "\n\nRaw materials\n\n\nProducts\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScaleJob job(
        std::string(R"({"format": "ze-project 1", "configurations": )") + c.configurations + "}",
        "");
    job.ctx.ScaleRawAndProd(2);
    EXPECT_EQ(job.Report(), c.report);
    EXPECT_EQ(job.project->CommitCount(), c.commits);
  }
  ScaleJob job(R"({"format": "ze-project 1", "configurations": [
      {"class": 1905, "entries": [{"name": "P", "attributes": {"Rate": 1}}]}]})",
               "");
  job.ctx.ScaleRawAndProd(2);
  EXPECT_EQ(Rate(job, 1905, "P"), 1);
}

// A per-area job scales the streams and rates after each area whose factor
// is not 1, with that area's factor: two such areas multiply.
TEST(ScaleStreamsThroughScale, PerAreaFactorsApplyOneAfterTheOther) {
  ScaleJob job(kPlant, "");
  auto record = std::make_unique<KORVAN_ANALYZER>();
  std::strcpy(record->aAreas[0].szName, "AREA    ONE");
  record->aAreas[0].nPercent = 200;
  std::strcpy(record->aAreas[1].szName, "AREA    TWO");
  record->aAreas[1].nPercent = 300;
  record->nCount = 2;
  job.ctx.Scale(*record, 1, 1, "60", "60", 1, CStrList(), 0);

  EXPECT_TRUE(Near(ScaleJob::Number(*Stream(job, 0, 0), "Total Mass Flow"), 6000));
  EXPECT_TRUE(Near(SimObjectFlow("W1", 905, "Total Mass Flow"), 3000));
  // Once a pass, though two simulator streams name it.
  EXPECT_TRUE(Near(SimObjectFlow("B1", 705, "Solid Mass Flow"), 180));
  EXPECT_TRUE(Near(Rate(job, 1805, "FEED"), 1200));
  // The second pass records the rate the first one left.
  const std::string report = job.Report();
  EXPECT_NE(report.find("\nRaw Material|Feed|Rate|200.000000"), std::string::npos);
  EXPECT_NE(report.find("\nRaw Material|Feed|Rate|400.000000"), std::string::npos);
  EXPECT_LT(report.find("Area|AREA    TWO"), report.find("Rate|400.000000"));
}

TEST(ScaleStreamsThroughScale, OneFactorScalesOnceAfterTheAreasAndFactorOneNever) {
  {
    ScaleJob job(kPlant, "");
    job.ctx.Scale(1.5, 1, 1, "60", "60", 1, CStrList(), 0);
    const std::string report = job.Report();
    EXPECT_LT(report.find("Area|AREA    TWO"), report.find("\n\nAll Streams\n"));
    EXPECT_EQ(report.find("\n\nAll Streams\n"), report.rfind("\n\nAll Streams\n"));
    EXPECT_TRUE(Near(ScaleJob::Number(*Stream(job, 0, 0), "Total Mass Flow"), 1500));
  }
  ScaleJob job(kPlant, "");
  job.ctx.Scale(1.0, 1, 1, "60", "60", 1, CStrList(), 0);
  EXPECT_EQ(job.Report().find("All Streams"), std::string::npos);
  EXPECT_EQ(ScaleJob::Number(*Stream(job, 0, 0), "Total Mass Flow"), 1000);
  EXPECT_EQ(Rate(job, 1805, "FEED"), 200);
}

}  // namespace
