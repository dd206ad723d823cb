// A project scaled by ze-scale and saved differs from its input (in the
// saved layout) only in the lines of the values the job changed, added or
// removed, and in the scaling history appended at the end.
#include <gtest/gtest.h>

#include <string>

#include "cli_fixture.h"
#include "support/test_support.h"

namespace zecli_test {

TEST_F(CliTest, ASavedProjectDiffersFromItsInputOnlyInValuesAndTheHistory) {
  auto layout = CzeProject::FromJson(zetest::ReadFile(plant / "project.json"), "p.json", nullptr);
  ASSERT_TRUE(layout);
  // A member the job does not know, in a spelling a JSON writer would not
  // choose: kept as it is.
  std::string input = layout->ToJson();
  const std::string format = "  \"format\": \"ze-project 1\",\n";
  ASSERT_NE(input.find(format), std::string::npos);
  input.insert(input.find(format) + format.size(), "  \"revision\": 1.50,\n");
  zetest::WriteFile(plant / "project.json", input);
  const Outcome run = Scale({"plant", "--rules", "plant/rules.txt", "--factor", "1.5", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string output = zetest::ReadFile(plant / "project.json");
  EXPECT_NE(output.find("\n  \"revision\": 1.50,\n"), std::string::npos);
  // The history is the last member: the member before it gains a comma.
  const std::size_t history = output.find(",\n  \"scaling_history\": [");
  ASSERT_NE(history, std::string::npos);
  const std::string scaled = output.substr(0, history) + "\n}\n";
  const zetest::LineChanges changes = zetest::ChangedLines(input, scaled);
  EXPECT_FALSE(changes.added.empty());
  for (const std::string& line : changes.removed) EXPECT_TRUE(zetest::IsValueLine(line)) << line;
  for (const std::string& line : changes.added) EXPECT_TRUE(zetest::IsValueLine(line)) << line;
}

}  // namespace zecli_test
