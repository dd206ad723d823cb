// The workbook over hand-built results, read back with openpyxl.
#include <gtest/gtest.h>

#include <tuple>

#include "outputs_fixture.h"
#include "workbook.h"

namespace outputs_test {
namespace {

Json ReadBack(const fs::path& file) {
  const Json sheets = RunScript("read_workbook.py", {file.string()});
  EXPECT_TRUE(sheets.is_array());
  return sheets;
}

// A cell as [type, value]: "n" numbers, "s" texts, "b" booleans, "n" with
// null for an empty cell.
Json Cell(const Json& cell) { return Json::array({cell[0], cell[1]}); }

TEST(Workbook, ChangesKeepNumbersAsNumbersAndTextsAsText) {
  const auto folder = Folder();
  auto result = SmallResult();
  // Longer than a cell holds, a character across the cut.
  result.decisions[0].note = std::string(32766, 'n') + "\xC3\xA9";
  std::string fault;
  ASSERT_TRUE(zejob::WriteWorkbook(folder / "job.xlsx", result, &fault)) << fault;
  const Json sheets = ReadBack(folder / "job.xlsx");
  ASSERT_EQ(sheets.size(), 5u);
  std::vector<std::string> names;
  for (const auto& sheet : sheets) names.push_back(sheet["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Summary", "Changes", "Held", "Not reached", "Run"}));

  const Json& changes = sheets[1];
  EXPECT_EQ(changes["freeze"], "A2");
  EXPECT_EQ(changes["filter"], "A1:L9");
  const Json& rows = changes["rows"];
  ASSERT_EQ(rows.size(), result.decisions.size() + 1);
  EXPECT_EQ(Cell(rows[0][8]), Json::parse(R"(["s", "status"])"));
  // Each row: [type, value] of old_value, new_value, status, law_value, limit.
  const std::vector<Json> expected = {
      Json::parse(R"([["n", 80], ["n", 98], ["s", "scaled"], ["n", null], ["n", null]])"),
      // Numbers are written in their shortest text that reads back the same.
      Json::parse(R"([["n", 80000], ["n", 99999], ["s", "held-max"], ["n", 0.30000000000000004],
                      ["n", 99999]])"),
      Json::parse(R"([["n", 1000], ["n", 1500], ["s", "scaled"], ["n", null], ["n", null]])"),
      // Texts a spreadsheet would take for formulas stay the texts they are.
      Json::parse(R"([["s", "-CS"], ["s", "@SS"], ["s", "scaled"], ["n", null], ["n", null]])"),
      Json::parse(R"([["s", "+A1"], ["s", "=1+2"], ["s", "scaled"], ["n", null], ["n", null]])"),
      Json::parse(R"([["s", "caf\ufffd"], ["n", 1e21], ["s", "scaled"], ["n", null],
                      ["n", null]])"),
      Json::parse(R"([["n", null], ["n", null], ["s", "not-scaled"], ["n", null], ["n", null]])"),
      Json::parse(R"([["n", 200], ["n", 300], ["s", "scaled"], ["n", null], ["n", null]])"),
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Json& row = rows[i + 1];
    const Json got =
        Json::array({Cell(row[3]), Cell(row[4]), Cell(row[8]), Cell(row[9]), Cell(row[10])});
    EXPECT_EQ(got, expected[i]) << "row " << i + 2;
  }
  EXPECT_EQ(Cell(rows[8][1]), Json::parse(R"j(["s", "=HYPERLINK(\"http://x\")"])j"));
  EXPECT_EQ(rows[1][11][1], std::string(32766, 'n'));
  EXPECT_EQ(Cell(rows[2][1]), Json::parse(R"(["s", "TANK <script>alert(1)</script>"])"));
  // The held row is coloured, every cell of it; the others are not.
  for (const auto& cell : rows[2]) EXPECT_EQ(cell[2], "FFFFE0A8");
  EXPECT_EQ(rows[3][0][2], nullptr);
}

TEST(Workbook, SummaryHeldNotReachedAndRunSheets) {
  const auto folder = Folder();
  const auto result = SmallResult();
  std::string fault;
  ASSERT_TRUE(zejob::WriteWorkbook(folder / "job.xlsx", result, &fault)) << fault;
  const Json sheets = ReadBack(folder / "job.xlsx");
  ASSERT_EQ(sheets.size(), 5u);

  const Json& summary = sheets[0]["rows"];
  ASSERT_EQ(summary.size(), 1u + 3 + 1 + 1 + 4);
  EXPECT_EQ(Cell(summary[3][0]), Json::parse(R"(["s", "project"])"));
  EXPECT_EQ(Cell(summary[3][1]), Json::parse(R"(["n", 3])"));
  EXPECT_EQ(Cell(summary[3][5]), Json::parse(R"(["n", 1])"));
  const Json& euro = summary[7];
  EXPECT_EQ(Cell(euro[2]), Json::parse(R"(["s", "EUR"])"));
  EXPECT_EQ(Cell(euro[3]), Json::parse(R"(["n", 200])"));
  EXPECT_EQ(Cell(euro[4]), Json::parse(R"(["n", 300])"));
  EXPECT_EQ(euro[4][3], "#,##0.00 \"EUR\"");

  const Json& held = sheets[2]["rows"];
  ASSERT_EQ(held.size(), 2u);
  Json heldCells = Json::array();
  for (const auto& cell : held[1]) heldCells.push_back(Cell(cell));
  EXPECT_EQ(heldCells, Json::parse(R"([["s", "AREA 1"], ["s", "TANK <script>alert(1)</script>"],
    ["s", "CpLiquidVolume"], ["n", 80000], ["n", 0.30000000000000004], ["n", 99999],
    ["s", "GAL"], ["s", "held-max"]])"));

  const Json& notReached = sheets[3]["rows"];
  ASSERT_EQ(notReached.size(), 2u);
  EXPECT_EQ(Cell(notReached[1][1]), Json::parse(R"(["s", "ODD \"ITEM\" & 'co'"])"));

  std::map<std::string, Json> run;
  for (const auto& row : sheets[4]["rows"]) run[row[0][1]] = Cell(row[1]);
  EXPECT_EQ(run["exit_status"], Json::parse(R"(["n", 0])"));
  EXPECT_EQ(run["factor"], Json::parse(R"(["n", 1.5])"));
  EXPECT_EQ(run["dry_run"], Json::parse(R"(["b", false])"));
  EXPECT_EQ(run["rules_sha256"], Json::parse(R"(["s", "ab12"])"));
  EXPECT_EQ(run["command_line[2]"], Json::parse(R"(["s", "1.5"])"));
  EXPECT_EQ(run["counts.scaled"], Json::parse(R"(["n", 4])"));
}

TEST(Workbook, CurrencyFormatsKeepTheCurrencysCharacters) {
  const auto folder = Folder();
  auto result = SmallResult();
  result.totals = {{"project", "CpTotalCost", "\xE2\x82\xAC", 200, 300},
                   {"project", "CpTotalCost", "K\xC4\x8D", 1, 2}};
  std::string fault;
  ASSERT_TRUE(zejob::WriteWorkbook(folder / "job.xlsx", result, &fault)) << fault;
  const Json summary = ReadBack(folder / "job.xlsx")[0]["rows"];
  ASSERT_GE(summary.size(), 2u);
  EXPECT_EQ(summary[summary.size() - 2][4][3], "#,##0.00 \"\xE2\x82\xAC\"");
  EXPECT_EQ(summary.back()[4][3], "#,##0.00 \"K\xC4\x8D\"");
}

TEST(Workbook, RowsBeyondASheetGoOnToTheNextChangesSheet) {
  const auto folder = Folder();
  auto result = SmallResult();
  zejob::WorkbookWriter writer(folder / "job.xlsx", 4);  // a header and three rows a sheet
  for (const auto& row : result.decisions) writer.Add(row);
  std::string fault;
  ASSERT_TRUE(writer.Write(result, &fault)) << fault;
  const Json sheets = ReadBack(folder / "job.xlsx");
  ASSERT_EQ(sheets.size(), 7u);
  EXPECT_EQ(sheets[1]["rows"].size(), 4u);
  EXPECT_EQ(sheets[5]["name"], "Changes 2");
  EXPECT_EQ(sheets[5]["filter"], "A1:L4");
  EXPECT_EQ(sheets[6]["name"], "Changes 3");
  ASSERT_EQ(sheets[6]["rows"].size(), 3u);
  EXPECT_EQ(sheets[6]["rows"][0][0][1], "area");
  EXPECT_EQ(sheets[6]["rows"][2][1][1], "=HYPERLINK(\"http://x\")");
}

// Many rows in small pieces over three sheets: every row comes back in its
// place, with its types and its fill, and the package's CRCs hold.
TEST(Workbook, RowsInManyPiecesComeBackInOrderOverTheSheets) {
  const auto folder = Folder();
  const fs::path file = folder / "job.xlsx";
  std::vector<zejob::Decision> rows;
  for (int i = 0; i < 1000; ++i) {
    auto row = Row("AREA " + std::to_string(i % 3), "PUMP P-" + std::to_string(i), "CpTotalCost",
                   std::to_string(i), std::to_string(i) + ".25", i % 7 ? "scaled" : "held-max");
    if (i % 7 == 0) row.limit = i;
    rows.push_back(row);
  }
  zejob::WorkbookWriter writer(file, 400, 16);
  for (const auto& row : rows) writer.Add(row);
  std::string fault;
  ASSERT_TRUE(writer.Write(SmallResult(), &fault)) << fault;
  EXPECT_EQ(RunScript("read_zip.py", {file.string()})["bad"], nullptr);

  const Json sheets = ReadBack(file);
  ASSERT_EQ(sheets.size(), 7u);
  std::size_t next = 0;
  for (const auto& [index, name, filter] : std::vector<std::tuple<int, std::string, std::string>>{
           {1, "Changes", "A1:L400"}, {5, "Changes 2", "A1:L400"}, {6, "Changes 3", "A1:L203"}}) {
    const Json& sheet = sheets[index];
    EXPECT_EQ(sheet["name"], name);
    EXPECT_EQ(sheet["filter"], filter);
    EXPECT_EQ(sheet["freeze"], "A2");
    const Json& got = sheet["rows"];
    ASSERT_GT(got.size(), 1u);
    EXPECT_EQ(got[0][1][1], "object");
    for (std::size_t r = 1; r < got.size(); ++r, ++next) {
      const auto& row = rows[next];
      const Json& cells = got[r];
      ASSERT_EQ(cells.size(), 12u) << name << " row " << r;
      EXPECT_EQ(Cell(cells[1]), Json::array({"s", row.object}));
      EXPECT_EQ(Cell(cells[3]), Json::array({"n", *row.oldNumber}));
      EXPECT_EQ(Cell(cells[4]), Json::array({"n", *row.newNumber}));
      EXPECT_EQ(Cell(cells[7]), Json::parse(R"(["n", null])"));
      EXPECT_EQ(Cell(cells[8]), Json::array({"s", row.status}));
      EXPECT_EQ(Cell(cells[10]),
                row.limit ? Json::array({"n", *row.limit}) : Json::array({"n", nullptr}));
      EXPECT_EQ(cells[11][2], row.status == "held-max" ? Json("FFFFE0A8") : Json());
    }
  }
  EXPECT_EQ(next, rows.size());
}

// What XML cannot hold as it is: markup characters, control characters (the
// workbook's "_x0001_" escapes, which a spreadsheet shows as the character;
// openpyxl gives the escape), a carriage return, U+FFFE, a "_" that would
// start an escape, and spaces at either end.
TEST(Workbook, TextsWithMarkupAndControlCharactersStayTexts) {
  const auto folder = Folder();
  auto result = SmallResult();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a<b>&c</t></is></c>", "a<b>&c</t></is></c>"},
      {"one\x01two\x1F\x7F", "one_x0001_two_x001F_\x7F"},
      {"line\r\nnext\ttab", "line\r\nnext\ttab"},
      {"_x0041_ and _x00", "_x005F_x0041_ and _x00"},
      {"odd \xEF\xBF\xBE\xEF\xBF\xBF", "odd _xFFFE__xFFFF_"},
      {"  padded ", "  padded "},
  };
  result.decisions.clear();
  for (const auto& [text, read] : cases) {
    auto row = Row("AREA 1", text, "CpNote", "", "", "scaled", "");
    row.note = text;
    result.decisions.push_back(row);
  }
  std::string fault;
  ASSERT_TRUE(zejob::WriteWorkbook(folder / "job.xlsx", result, &fault)) << fault;
  const Json rows = ReadBack(folder / "job.xlsx")[1]["rows"];
  ASSERT_EQ(rows.size(), cases.size() + 1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(Cell(rows[i + 1][1]), Json::array({"s", cases[i].second})) << i;
    EXPECT_EQ(Cell(rows[i + 1][11]), Json::array({"s", cases[i].second})) << i;
  }
}

TEST(Workbook, WorkbookThatCannotBeWrittenNamesItsFile) {
  const auto folder = Folder();
  std::string fault;
  const fs::path file = folder / "missing" / "job.xlsx";
  EXPECT_FALSE(zejob::WriteWorkbook(file, SmallResult(), &fault));
  EXPECT_EQ(fault, file.string() + ": the workbook cannot be written: No such file or directory");
  // A file that takes no bytes (a full disk) fails too, once it is written.
  fault.clear();
  EXPECT_FALSE(zejob::WriteWorkbook("/dev/full", SmallResult(), &fault));
  EXPECT_EQ(fault, "/dev/full: the workbook cannot be written: No space left on device");
}

}  // namespace
}  // namespace outputs_test
