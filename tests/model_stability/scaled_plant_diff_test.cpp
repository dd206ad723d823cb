// A scaled plant, saved, differs from its input (in the saved layout) only
// in the lines of the values the job changed, added or removed.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/scale_job.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of `a` and `b` that a longest common subsequence leaves out.
void Differences(const std::vector<std::string>& a, const std::vector<std::string>& b,
                 std::vector<std::string>* removed, std::vector<std::string>* added) {
  std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      common[i][j] =
          a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      ++i;
      ++j;
    } else if (j < b.size() && (i == a.size() || common[i][j + 1] >= common[i + 1][j])) {
      added->push_back(b[j++]);
    } else {
      removed->push_back(a[i++]);
    }
  }
}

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
  std::vector<std::string> removed;
  std::vector<std::string> added;
  Differences(Lines(input), Lines(output), &removed, &added);
  EXPECT_FALSE(added.empty());
  // An attribute's lines: its value (or a comma added before an attribute
  // added after it, also after a list's closing bracket), its units or
  // currency, and the lines that open and close an attribute the job added
  // or removed. Never the lines of names, templates, classes or ids.
  const std::regex valueLine(R"re(\s*("[^"]+": (\{|-?[0-9][0-9.e+-]*,?|"[^"]*",?)|\},?|\],?))re");
  const std::regex objectLine(
      R"re(\s*"(name|template|class|id|type|format|project|scenario)": .*)re");
  const auto isValueLine = [&](const std::string& line) {
    return std::regex_match(line, valueLine) && !std::regex_match(line, objectLine);
  };
  for (const std::string& line : removed) EXPECT_TRUE(isValueLine(line)) << line;
  for (const std::string& line : added) EXPECT_TRUE(isValueLine(line)) << line;
}

}  // namespace
