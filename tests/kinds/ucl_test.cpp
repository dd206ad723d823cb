// Unit cost library components: their entries go through the rules.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/scale_job.h"

namespace {

using nlohmann::json;
using zetest::ComponentName;
using zetest::ScaleJob;

// Scales the library entries of one component and checks the report, the status texts, the commits
// and the saved values. Project wraps a component name and a list of entries into a one-area
// project, and UpdateLIBComponent then takes the entries in order, with the rules of the "LIB"
// section applied to each. The component's name matters twice: the part after its fourteenth
// character goes into the report's header, while the status text shows it whole. An empty list
// still counts as success and returns 1, whereas a component that cannot be found returns 0.
std::string Project(const std::string& name, const json& entries) {
  const json component = {{"name", name}, {"ucl", entries}};
  return json{
      {"format", "ze-project 1"},
      {"areas", json::array({{{"name", "AREA    ONE"}, {"components", json::array({component})}}})}}
      .dump();
}

json Entry(const char* name, double cost) {
  return {{"name", name}, {"attributes", {{"CpU", cost}}}};
}

constexpr const char* kRules = "[LIB]\nCpU = 1\n";

TEST(UpdateLIBComponent, ScalesEachEntryUnderTheComponentsOwnName) {
  const std::string name = ComponentName("LIB", "PUMP SKID");
  ScaleJob job(Project(name, json::array({Entry("E1", 1), Entry("E2", 2)})), kRules);
  auto component = job.Component("AREA    ONE", 0);
  EXPECT_EQ(job.ctx.UpdateLIBComponent("LIB", component.get(), 2.0), 1);
  EXPECT_EQ(job.Report(),
            "\nUCL|PUMP SKID|0\n\n||CpU|1.000000|2.000000|\n"
            "\nUCL|PUMP SKID|1\n\n||CpU|2.000000|4.000000|\n");
  EXPECT_EQ(job.StatusTexts(3), std::vector<std::string>(2, "Scaling UCL: " + name));
  const auto& committed = job.project->CommittedNames();
  // The two entries are committed first, in order, and one further commit follows them; its name
  // is not checked.
  ASSERT_EQ(committed.size(), 3u);
  EXPECT_EQ(committed[0], "E1");
  EXPECT_EQ(committed[1], "E2");
}

// "LIB" has only three characters, so nothing is left for the name field, and the entry is scaled
// all the same.
TEST(UpdateLIBComponent, ShortNameGivesAnEmptyNameField) {
  ScaleJob job(Project("LIB", json::array({Entry("E1", 1)})), kRules);
  auto component = job.Component("AREA    ONE", 0);
  EXPECT_EQ(job.ctx.UpdateLIBComponent("LIB", component.get(), 2.0), 1);
  EXPECT_EQ(job.Report(), "\nUCL||0\n\n||CpU|1.000000|2.000000|\n");
}

TEST(UpdateLIBComponent, NameFieldIsTheNameAfterItsFourteenthCharacter) {
  struct Case {
    std::string name;
    const char* field;
  };
  // In the last case a cut after 14 bytes would fall one character early and leave a space before
  // "PUMPE".
  const Case cases[] = {
      {ComponentName("LIB", "PUMP SKID"), "PUMP SKID"},
      {ComponentName("LIB", ""), ""},
      {"", ""},
      // Characters, not bytes: a code of 14 characters and 15 bytes.
      {"LÏB           PUMPE", "PUMPE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScaleJob job(Project(c.name, json::array({Entry("E1", 1)})), kRules);
    auto component = job.Component("AREA    ONE", 0);
    EXPECT_EQ(job.ctx.UpdateLIBComponent("LIB", component.get(), 2.0), 1);
    EXPECT_EQ(job.Report(), "\nUCL|" + std::string(c.field) + "|0\n\n||CpU|1.000000|2.000000|\n");
    EXPECT_EQ(job.StatusTexts(3), std::vector<std::string>{"Scaling UCL: " + c.name});
  }
}

TEST(UpdateLIBComponent, EmptySetWritesNothingAndIsCommitted) {
  ScaleJob job(Project(ComponentName("LIB", "PUMP SKID"), json::array()), kRules);
  auto component = job.Component("AREA    ONE", 0);
  EXPECT_EQ(job.ctx.UpdateLIBComponent("LIB", component.get(), 2.0), 1);
  EXPECT_EQ(job.Report(), "");
  EXPECT_TRUE(job.status.writes.empty());
  // The commit happens even though no entry was touched.
  EXPECT_EQ(job.project->CommitCount(), 1);
}

TEST(UpdateLIBComponent, MissingComponentGivesZero) {
  ScaleJob job(Project(ComponentName("LIB", "PUMP SKID"), json::array()), kRules);
  // A handle for an area that the project does not hold. It and the null pointer both give 0, and
  // neither leads to a commit.
  CzeProjectObject missing("NO SUCH", kClassArea, *job.project, 0);
  EXPECT_EQ(job.ctx.UpdateLIBComponent("LIB", &missing, 2.0), 0);
  EXPECT_EQ(job.ctx.UpdateLIBComponent("LIB", nullptr, 2.0), 0);
  EXPECT_EQ(job.project->CommitCount(), 0);
}

// Entries without names can be told apart only by position. Were they looked up by name, the first
// could be scaled twice, giving 40 and 10 instead of 20 and 20.
TEST(UpdateLIBComponent, EntriesWithoutNamesAreEachScaledOnce) {
  const json unnamed = {{"attributes", {{"CpU", 10}}}};
  ScaleJob job(Project(ComponentName("LIB", "SKID"), json::array({unnamed, unnamed})), kRules);
  auto component = job.Component("AREA    ONE", 0);
  EXPECT_EQ(job.ctx.UpdateLIBComponent("LIB", component.get(), 2.0), 1);
  // Reads the values from the saved project, where each entry can be addressed by its index.
  const auto saved = json::parse(job.project->ToJson());
  const auto& entries = saved["areas"][0]["components"][0]["ucl"];
  EXPECT_EQ(entries[0]["attributes"]["CpU"], 20);
  EXPECT_EQ(entries[1]["attributes"]["CpU"], 20);
}

}  // namespace
