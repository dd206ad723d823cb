// The example plant's page in Chromium and its workbook read back, each
// compared with the job's scale.csv.
#include <gtest/gtest.h>

#include <sched.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

#include "cli/cli_fixture.h"
#include "outputs_fixture.h"

namespace outputs_test {
namespace {

using zecli_test::CliTest;
using zecli_test::Outcome;

// A component of the example whose name would run as script if it were not
// shown as text; its item type code still reaches its rules section.
const char kHostile[] =
    "DVT CONE ROOF <img src=x "
    "onerror=\"document.title='img'\"><script>document.title='script'</script>";

std::optional<double> NumberOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != 0) return std::nullopt;
  return value;
}

// A field of scale.csv as the project has it: the change table marks a text
// that a spreadsheet would take for a formula with a '.
std::string Unmarked(std::string text) {
  if (text.size() > 1 && text[0] == '\'' &&
      std::string("=+-@").find(text[1]) != std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

class ExampleOutputs : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    std::string project = zetest::ReadFile(plant / "project.json");
    const std::string name = "\"DVT CONE ROOF TK-101\"";
    const auto at = project.find(name);
    ASSERT_NE(at, std::string::npos);
    project.replace(at, name.size(), Json(kHostile).dump());
    zetest::WriteFile(plant / "project.json", project);
    const Outcome run = Scale({"plant", "--rules", "plant/rules.txt", "--factor", "1.5", "--cards",
                               "CpCards", "--area-cards", "CpAreaCards", "--card-limits",
                               "plant/card-limits.txt", "--output", "out", "--xlsx", "job.xlsx"});
    ASSERT_EQ(run.status, 0) << run.err;
    csv = RunScript("read_csv.py", {(work / "out" / "scale.csv").string()});
    ASSERT_TRUE(csv.is_array());
    ASSERT_GT(csv.size(), 100u);
  }

  Json csv;
};

TEST_F(ExampleOutputs, PageShowsTheTotalsAndHeldValuesOfTheChangeTable) {
  const auto page = work / "out" / "scale.html";
  const std::string cells =
      "Array.from(document.querySelectorAll('%s tbody tr')).map(function(r){"
      "return Array.from(r.cells).map(function(c){return c.textContent;});})";
  const auto of = [&](const std::string& id) {
    std::string expression = cells;
    expression.replace(expression.find("%s"), 2, id);
    return expression;
  };
  const fs::path screenshot = fs::path(ZE_BINARY_DIR) / "scale-html.png";
  const Json shown = RunScript(
      "browse.py", {page.string(), "--eval", of("#totals-table"), "--eval", of("#held-table"),
                    "--eval", "document.title", "--eval", "document.scripts.length", "--eval",
                    "Array.from(document.querySelectorAll('#changes tbody td')).filter(function(c){"
                    "return c.textContent.indexOf('DVT CONE ROOF <img')===0;}).length",
                    "--eval", "document.querySelectorAll('img').length", "--eval", of("#changes"),
                    "--screenshot", screenshot.string(), "--print-width", "703"});
  ASSERT_TRUE(shown.is_object());
  EXPECT_EQ(shown["errors"], Json::array());
  EXPECT_EQ(shown["requests"], Json::array());
  EXPECT_EQ(shown["print_overflow"], Json::array());
  // A page with text and charts on it, not a blank one.
  EXPECT_GT(shown["ink"].get<double>(), 0.03);
  EXPECT_GT(shown["colours"].get<int>(), 20);

  // The totals: the sums of the change table's cost rows.
  std::map<std::tuple<std::string, std::string, std::string>, std::pair<double, double>> sums;
  const Json& totals = shown["values"][0];
  for (const auto& total : totals) sums[{total[0], total[1], total[2]}] = {0, 0};
  for (std::size_t i = 1; i < csv.size(); ++i) {
    const Json& row = csv[i];
    for (const std::string& area : {row[0].get<std::string>(), std::string("project")}) {
      const auto found = sums.find({area, row[2], row[7]});
      if (found == sums.end()) continue;
      found->second.first += NumberOf(row[3]).value_or(0);
      found->second.second += NumberOf(row[4]).value_or(0);
    }
  }
  ASSERT_GE(totals.size(), 4u);
  for (const auto& total : totals) {
    const auto [before, after] = sums[{total[0], total[1], total[2]}];
    EXPECT_NEAR(*NumberOf(total[3]), before, 1e-9 * std::fabs(before)) << total;
    EXPECT_NEAR(*NumberOf(total[4]), after, 1e-9 * std::fabs(after)) << total;
    EXPECT_GT(after, 0) << total;
  }

  // The held values: the change table's held rows, each field as written.
  Json held = Json::array();
  for (std::size_t i = 1; i < csv.size(); ++i) {
    const Json& row = csv[i];
    if (row[8] != "held-min" && row[8] != "held-max") continue;
    held.push_back({row[0], row[1], row[2], row[3], row[9], row[10], row[6], row[8]});
  }
  EXPECT_GE(held.size(), 4u);
  EXPECT_EQ(shown["values"][1], held);

  // The hostile name is text: nothing ran, no image was made.
  EXPECT_EQ(shown["values"][2], "Scaling of SOLVENT-PLANT / BASE");
  EXPECT_EQ(shown["values"][3], 1);
  EXPECT_GT(shown["values"][4].get<int>(), 0);
  EXPECT_EQ(shown["values"][5], 0);

  // The change table's first page: every column as scale.csv has it, the
  // old value's units included.
  const Json& changes = shown["values"][6];
  ASSERT_EQ(changes.size(), std::min<std::size_t>(100, csv.size() - 1));
  ASSERT_EQ(changes[0].size(), csv[0].size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    for (std::size_t j = 0; j < csv[0].size(); ++j) {
      EXPECT_EQ(changes[i][j], Unmarked(csv[i + 1][j])) << i + 1 << "," << csv[0][j];
    }
  }
}

TEST_F(ExampleOutputs, WorkbookHoldsTheChangeTableWithItsTypes) {
  const Json sheets = RunScript("read_workbook.py", {(work / "job.xlsx").string()});
  ASSERT_TRUE(sheets.is_array());
  ASSERT_GE(sheets.size(), 5u);
  const Json& rows = sheets[1]["rows"];
  ASSERT_EQ(rows.size(), csv.size());
  std::size_t numbers = 0;
  for (std::size_t i = 0; i < csv.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 12u) << i;
    for (std::size_t j = 0; j < 12; ++j) {
      std::string text = csv[i][j];
      const Json& cell = rows[i][j];
      if (text.empty()) {
        EXPECT_EQ(cell[1], nullptr) << i << "," << j;
        continue;
      }
      const bool numeric = i > 0 && (j == 3 || j == 4 || j == 9 || j == 10);
      const auto number = NumberOf(text);
      if (numeric && number) {
        ++numbers;
        ASSERT_EQ(cell[0], "n") << i << "," << j << ": " << text;
        EXPECT_NEAR(cell[1].get<double>(), *number, 1e-15 * std::fabs(*number)) << i << "," << j;
        continue;
      }
      EXPECT_EQ(cell[0], "s") << i << "," << j;
      EXPECT_EQ(cell[1], Unmarked(text)) << i << "," << j;
    }
  }
  EXPECT_GT(numbers, csv.size());
  // Held rows coloured; the header frozen, every row under the filter.
  for (std::size_t i = 1; i < csv.size(); ++i) {
    const bool held = csv[i][8] == "held-min" || csv[i][8] == "held-max";
    EXPECT_EQ(rows[i][0][2] != nullptr, held) << i;
  }
  EXPECT_EQ(sheets[1]["freeze"], "A2");
  EXPECT_EQ(sheets[1]["filter"], "A1:L" + std::to_string(csv.size()));
}

// On one CPU the outputs take their rows on the job's threads, not on
// threads of their own: the same rows, in the same order.
TEST_F(ExampleOutputs, OneCpuWritesTheSameChangeTableToBoth) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &allowed)) ++cpu;
  const Outcome run = Scale({"plant", "--rules", "plant/rules.txt", "--factor", "1.5", "--cards",
                             "CpCards", "--area-cards", "CpAreaCards", "--card-limits",
                             "plant/card-limits.txt", "--output", "one", "--xlsx", "one.xlsx"},
                            "taskset -c " + std::to_string(cpu) + " env ");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto changes = [](const fs::path& page) {
    const std::string html = zetest::ReadFile(page);
    const auto at = html.find("<section id=\"changes-section\">");
    return at == std::string::npos ? std::string() : html.substr(at);
  };
  const std::string threaded = changes(work / "out" / "scale.html");
  EXPECT_GT(threaded.size(), 1000u);
  EXPECT_EQ(changes(work / "one" / "scale.html"), threaded);
  const Json one = RunScript("read_workbook.py", {(work / "one.xlsx").string()});
  const Json all = RunScript("read_workbook.py", {(work / "job.xlsx").string()});
  ASSERT_TRUE(one.is_array() && all.is_array());
  ASSERT_EQ(one.size(), all.size());
  EXPECT_EQ(one[1], all[1]);
}

}  // namespace
}  // namespace outputs_test

namespace outputs_test {
namespace {

// Where the page and the workbook go, and what the job refuses.
TEST_F(CliTest, PageAndWorkbookOptions) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> written, absent;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"--no-html"}, 0, {"o/scale.csv"}, {"o/scale.html"}, ""},
      {{"--html", "page.html"}, 0, {"page.html"}, {"o/scale.html"}, ""},
      {{"--xlsx", "o.xlsx"}, 0, {"o/scale.html", "o.xlsx"}, {}, ""},
      {{"--html", "a.html", "--no-html"}, 2, {}, {"a.html", "o"}, "--no-html"},
      {{"--html", "plant/rules.txt"}, 2, {}, {"o"}, "the page would overwrite"},
      {{"--xlsx", "o/scale.csv"}, 2, {}, {"o"}, "the workbook would overwrite"},
      {{"--html", "missing/p.html"}, 2, {}, {"o"}, "missing/p.html: cannot be written: no folder"},
      {{"--xlsx", "missing/p.xlsx"}, 2, {}, {"o"}, "missing/p.xlsx: cannot be written: no folder"},
  };
  for (const auto& c : cases) {
    fs::remove_all(work / "o");
    std::vector<std::string> args = {"plant", "--rules", "plant/rules.txt", "-f", "1.5", "-o", "o"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Scale(args);
    const std::string label = Json(c.args).dump();
    EXPECT_EQ(run.status, c.status) << label << run.err;
    for (const auto& file : c.written) EXPECT_TRUE(fs::exists(work / file)) << label << file;
    for (const auto& file : c.absent) EXPECT_FALSE(fs::exists(work / file)) << label << file;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << label << run.err;
    for (const auto& file : c.written) fs::remove(work / file);
  }
}

}  // namespace
}  // namespace outputs_test
