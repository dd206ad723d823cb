// A scaled plant, saved, differs from its input (in the saved layout) only
// in the lines of the values the job changed, added or removed.
#include <gtest/gtest.h>

#include <string>

#include "support/scale_job.h"

namespace {

TEST(ScaledPlant, DiffersFromItsInputOnlyInValueLines) {
  const std::string source = std::string(ZE_SOURCE_DIR) + "/examples/plant/";
  const std::string original = zetest::ReadFile(source + "project.json");
  auto layout = CzeProject::FromJson(original, "plant.json", nullptr);
  ASSERT_TRUE(layout);
  const std::string input = layout->ToJson();
  zetest::ScaleJob job(input, zetest::ReadFile(source + "rules.txt"));
  job.ctx.Scale(1.5, 1, 1.15, "60", "60", 1, CStrList(), 0);
  const std::string output = job.project->ToJson();
  ASSERT_NE(output, input);
  const zetest::LineChanges changes = zetest::ChangedLines(input, output);
  EXPECT_FALSE(changes.added.empty());
  for (const std::string& line : changes.removed) EXPECT_TRUE(zetest::IsValueLine(line)) << line;
  for (const std::string& line : changes.added) EXPECT_TRUE(zetest::IsValueLine(line)) << line;
}

}  // namespace
