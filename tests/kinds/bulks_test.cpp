// Installation bulks: sets of entries and single bulks of one bulk id.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/scale_job.h"

namespace {

using nlohmann::json;
using zetest::ComponentName;
using zetest::ScaleJob;

// Scales the bulks of one component by a factor of 2 and checks what the run leaves behind. Each
// test turns a JSON list of bulks into a one-component project, hands it with kRules to a
// ScaleJob, and calls UpdateComponentNBs with a section name, a bulk id and the factor. The
// outcome is then read from three records the job keeps: the report text, the status texts and the
// commits. Ids 7115 and 7135 stand for sets with entries, 7185 and 7155 for single bulks.
const std::string kComponent = ComponentName("PUMP", "P-1");

std::string Project(const json& bulks) {
  const json component = {{"name", kComponent}, {"bulks", bulks}};
  return json{
      {"format", "ze-project 1"},
      {"areas", json::array({{{"name", "AREA    ONE"}, {"components", json::array({component})}}})}}
      .dump();
}

json Entry(const char* name, double weight) {
  return {{"name", name}, {"attributes", {{"CpB", weight}}}};
}

// Both sections hold the same rule, so swapping the section changes only the report's header and
// not the numbers. With a rule of 1 a value grows by the whole factor: 5 becomes 10 at factor 2.
constexpr const char* kRules = "[NB2]\nCpB = 1\n[NB7]\nCpB = 1\n";

TEST(UpdateComponentNBs, SetScalesEachEntryUnderItsIndex) {
  const json bulks = json::array(
      {{{"id", 7115},
        {"attributes", json::object()},
        {"entries", json::array({Entry("PIPE 1", 1), Entry("PIPE 2", 2), Entry("PIPE 3", 3)})}}});
  ScaleJob job(Project(bulks), kRules);
  auto component = job.Component("AREA    ONE", 0);
  EXPECT_EQ(job.ctx.UpdateComponentNBs("NB2", component.get(), 7115, 2.0), 1);
  // The header carries the section, the entry's index from 0 and the bulk id, so the third entry,
  // of weight 3, is reported under index 2.
  EXPECT_EQ(job.Report(),
            "\n|NB2|0|7115\n\n||CpB|1.000000|2.000000|\n"
            "\n|NB2|1|7115\n\n||CpB|2.000000|4.000000|\n"
            "\n|NB2|2|7115\n\n||CpB|3.000000|6.000000|\n");
  EXPECT_EQ(job.StatusTexts(3),
            std::vector<std::string>(3, "Scaling Installation Bulks: " + kComponent));
  // Each entry is committed after its rules ran, the set after its entries.
  const auto& committed = job.project->CommittedNames();
  // Three entries and the set itself make four commits. Only the entries' names are compared; the
  // JSON gives the set no name.
  ASSERT_EQ(committed.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(committed.begin(), committed.begin() + 3),
            (std::vector<std::string>{"PIPE 1", "PIPE 2", "PIPE 3"}));
}

TEST(UpdateComponentNBs, EmptySetWritesNothingAndIsCommitted) {
  const json bulks =
      json::array({{{"id", 7135}, {"attributes", json::object()}, {"entries", json::array()}}});
  ScaleJob job(Project(bulks), kRules);
  auto component = job.Component("AREA    ONE", 0);
  // kRules has no NB32 section, which does not matter here because there is no entry to scale.
  EXPECT_EQ(job.ctx.UpdateComponentNBs("NB32", component.get(), 7135, 2.0), 1);
  EXPECT_EQ(job.Report(), "");
  EXPECT_TRUE(job.status.writes.empty());
  EXPECT_EQ(job.project->CommitCount(), 1);
}

// The id decides between set and single bulk: NB2 with 7155 gets a header without an index, while
// the same section with 7115 numbers its entries.
TEST(UpdateComponentNBs, OtherIdsAreSingleBulksWhateverTheSection) {
  struct Case {
    const char* section;
    long id;
    const char* report;
  };
  const Case cases[] = {
      {"NB7", 7185, "\n|NB7|7185\n\n||CpB|5.000000|10.000000|\n"},
      {"NB2", 7155, "\n|NB2|7155\n\n||CpB|5.000000|10.000000|\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const json bulks = json::array({{{"id", c.id}, {"attributes", {{"CpB", 5}}}}});
    ScaleJob job(Project(bulks), kRules);
    auto component = job.Component("AREA    ONE", 0);
    EXPECT_EQ(job.ctx.UpdateComponentNBs(c.section, component.get(), c.id, 2.0), 1);
    EXPECT_EQ(job.Report(), c.report);
    EXPECT_EQ(job.StatusTexts(3),
              std::vector<std::string>{"Scaling Installation Bulks: " + kComponent});
    EXPECT_EQ(job.project->CommitCount(), 1);
  }
}

// Covers one set id and one single id. The call still returns 1, but unlike an empty set a missing
// bulk is not committed.
TEST(UpdateComponentNBs, MissingBulkIsSkippedSilently) {
  for (const long id : {7115L, 7185L}) {
    SCOPED_TRACE(id);
    ScaleJob job(Project(json::array()), kRules);
    auto component = job.Component("AREA    ONE", 0);
    EXPECT_EQ(job.ctx.UpdateComponentNBs("NB2", component.get(), id, 2.0), 1);
    EXPECT_EQ(job.Report(), "");
    EXPECT_TRUE(job.status.writes.empty());
    EXPECT_EQ(job.project->CommitCount(), 0);
  }
}

}  // namespace
