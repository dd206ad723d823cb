// The page over hand-built results, as Chromium shows it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "outputs_fixture.h"
#include "page.h"

namespace outputs_test {
namespace {

fs::path Written(const zejob::Result& result, const fs::path& folder) {
  const fs::path page = folder / "scale.html";
  std::string fault;
  EXPECT_TRUE(zejob::WritePage(page, result, &fault)) << fault;
  return page;
}

// What the page shows: the cells of a table by its id, as rendered.
std::string Cells(const std::string& selector) {
  return "Array.from(document.querySelectorAll('" + selector +
         " tbody tr')).map(function(r){return Array.from(r.cells).map(function(c){"
         "return c.textContent;});})";
}

TEST(Page, ShowsProjectTextsAsTextAndNumbersAsTheChangeTableWritesThem) {
  const auto folder = Folder();
  auto result = SmallResult();
  // A value converted as it was scaled: its old value reads in units of its own.
  result.decisions[0].oldUnits = "METER";
  const auto page = Written(result, folder);
  const std::string html = zetest::ReadFile(page);
  // Escaped in the file; no script but the page's own.
  EXPECT_EQ(html.find("<script>alert"), std::string::npos);
  EXPECT_NE(html.find("TANK &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  // Without the script the whole table is in the page's own rows.
  EXPECT_NE(html.find("<td>=HYPERLINK(&quot;http://x&quot;)</td>"), std::string::npos);

  const Json shown =
      RunScript("browse.py",
                {page.string(), "--eval", "document.scripts.length", "--eval", Cells("#changes"),
                 "--eval", Cells("#held-table"), "--eval", Cells("#totals-table"), "--eval",
                 "document.title", "--eval", "document.querySelectorAll('#changes tr.held').length",
                 "--eval", Cells("#not-reached-table")});
  ASSERT_TRUE(shown.is_object());
  EXPECT_EQ(shown["errors"], Json::array());
  EXPECT_EQ(shown["requests"], Json::array());
  const Json& values = shown["values"];
  EXPECT_EQ(values[0], 1);
  const Json& changes = values[1];
  ASSERT_EQ(changes.size(), result.decisions.size());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const auto& row = result.decisions[i];
    EXPECT_EQ(changes[i][0], row.area);
    EXPECT_EQ(changes[i][1], row.object);
    EXPECT_EQ(changes[i][3], i == 5 ? "caf\xEF\xBF\xBD" : row.oldValue);
    EXPECT_EQ(changes[i][4], row.newValue);
    EXPECT_EQ(changes[i][5], row.oldUnits);
    EXPECT_EQ(changes[i][6], row.units);
    EXPECT_EQ(changes[i][7], row.currency);
    EXPECT_EQ(changes[i][8], row.status);
  }
  EXPECT_EQ(changes[0][5], "METER");
  EXPECT_EQ(changes[0][6], "FEET");
  EXPECT_EQ(changes[1][9], "0.30000000000000004");
  EXPECT_EQ(changes[1][10], "99999");
  EXPECT_EQ(values[2], Json::parse(R"([["AREA 1", "TANK <script>alert(1)</script>",
    "CpLiquidVolume", "80000", "0.30000000000000004", "99999", "GAL", "held-max"]])"));
  EXPECT_EQ(values[3], Json::parse(R"([["AREA 1", "CpTotalCost", "USD", "1000", "1500"],
    ["AREA 2", "CpTotalCost", "EUR", "200", "300"], ["project", "CpTotalCost", "USD", "1000",
    "1500"], ["project", "CpTotalCost", "EUR", "200", "300"]])"));
  EXPECT_EQ(values[4], "Scaling of PLANT <b> / BASE");
  EXPECT_EQ(values[5], 1);
  EXPECT_EQ(values[6], Json::parse(R"([["AREA 2", "ODD \"ITEM\" & 'co'", "no rules section"]])"));
}

TEST(Page, LongChangeTableIsPagedFromItsDataAndFiltered) {
  const auto folder = Folder();
  auto result = SmallResult();
  result.decisions.clear();
  const std::size_t count = zejob::PageWriter::kStaticRows * 2 + 7;
  for (std::size_t i = 0; i < count; ++i) {
    auto row = Row(i % 2 ? "AREA 1" : "AREA 2", "C-" + std::to_string(i), "CpDiameter",
                   std::to_string(i), std::to_string(i + 1), i % 10 == 3 ? "held-max" : "scaled");
    if (i == 4) row.oldUnits = "INCHES";
    if (i == 4) row.note = "</script><script>document.title='hacked'</script>";
    result.decisions.push_back(row);
  }
  const auto page = Written(result, folder);
  const std::string html = zetest::ReadFile(page);
  EXPECT_EQ(html.find("</script><script>document.title"), std::string::npos);
  EXPECT_EQ(html.find("<td>C-1</td>"), std::string::npos);  // the rows are data, not rows

  const std::string shown = "document.getElementById('changes-shown').textContent";
  const std::string firstCells =
      "Array.from(document.querySelectorAll('#changes tbody tr')).map(function(r){"
      "return r.cells[1].textContent;})";
  const Json before = RunScript(
      "browse.py",
      {page.string(), "--eval", shown, "--eval", firstCells, "--eval", "document.title", "--eval",
       "Array.from(document.querySelectorAll('#changes tbody tr')[4].cells).slice(5,7).map("
       "function(c){return c.textContent;})",
       "--eval", "document.querySelectorAll('#changes tbody tr')[4].cells[11].textContent"});
  ASSERT_TRUE(before.is_object());
  EXPECT_EQ(before["errors"], Json::array());
  EXPECT_EQ(before["values"][0],
            "rows 1\xE2\x80\x93"
            "100 of " +
                std::to_string(count));
  ASSERT_EQ(before["values"][1].size(), 100u);
  EXPECT_EQ(before["values"][1][0], "C-0");
  EXPECT_EQ(before["values"][2], "Scaling of PLANT <b> / BASE");
  EXPECT_EQ(before["values"][3], Json::parse(R"(["INCHES", "FEET"])"));
  EXPECT_EQ(before["values"][4], "</script><script>document.title='hacked'</script>");

  // The next page; then the held rows of one area, sorted by the old value
  // from the largest.
  const std::string filter =
      "(function(){var s=document.querySelectorAll('.controls select');"
      "s[0].value='AREA 1';s[0].dispatchEvent(new Event('change'));"
      "s[1].value='held-max';s[1].dispatchEvent(new Event('change'));"
      "var h=document.querySelectorAll('#changes th')[3];h.click();h.click();"
      "return 0;})()";
  const Json paged =
      RunScript("browse.py", {page.string(), "--click", ".controls button:nth-of-type(3)", "--eval",
                              firstCells + "[0]", "--eval", filter, "--eval", shown, "--eval",
                              firstCells + ".slice(0,2)", "--eval",
                              "document.querySelectorAll('#changes tbody tr.held').length"});
  ASSERT_TRUE(paged.is_object());
  EXPECT_EQ(paged["errors"], Json::array());
  EXPECT_EQ(paged["values"][0], "C-100");
  // Odd indexes ending in 3: 3, 13, ..., count - 4.
  const std::size_t held = (count - 4 - 3) / 10 + 1;
  EXPECT_EQ(paged["values"][2],
            "rows 1\xE2\x80\x93"
            "100 of " +
                std::to_string(held) + " (of " + std::to_string(count) + ")");
  EXPECT_EQ(paged["values"][3], Json::parse("[\"C-" + std::to_string(count - 4) + "\", \"C-" +
                                            std::to_string(count - 14) + "\"]"));
  EXPECT_EQ(paged["values"][4], 100);
}

// The data of a long table shows each cell as the page's own rows of a
// short one do: its first page and its last against the pages of those
// rows alone.
TEST(Page, LongChangeTableShowsEachCellAsAShortOneDoes) {
  const auto folder = Folder();
  const auto small = SmallResult();
  auto result = small;
  result.decisions.clear();
  for (std::size_t i = 0; result.decisions.size() < zejob::PageWriter::kStaticRows * 3; ++i) {
    // The objects come back after others; the long names make the rows
    // more than the page writes to its file at once; units are new in
    // either units column; a law's value without a limit, a note with one.
    for (auto row : small.decisions) {
      if (i % 3 == 1) row.object += std::string(300, 'x');
      if (i % 5 == 1) row.oldUnits = "INCH " + std::to_string(i % 3);
      if (i % 5 == 2) row.units = "MM " + std::to_string(i % 4);
      if (row.limit && i % 4 == 2) row.limit.reset();
      if (row.lawValue && i % 6 == 5) row.note = "note " + std::to_string(i);
      result.decisions.push_back(row);
    }
  }
  const std::size_t count = result.decisions.size();
  const fs::path longPage = folder / "long.html";
  std::string fault;
  ASSERT_TRUE(zejob::WritePage(longPage, result, &fault)) << fault;
  ASSERT_GT(fs::file_size(longPage), std::uintmax_t{3} << 19);
  const auto pageOf = [&](std::size_t from, std::size_t to, const char* name) {
    auto part = result;
    part.decisions.assign(result.decisions.begin() + from, result.decisions.begin() + to);
    const fs::path page = folder / name;
    EXPECT_TRUE(zejob::WritePage(page, part, &fault)) << fault;
    return page;
  };
  const std::size_t lastFrom = (count - 1) / 100 * 100;
  const fs::path first = pageOf(0, 100, "first.html");
  const fs::path last = pageOf(lastFrom, count, "last.html");

  const Json shown = RunScript(
      "browse.py", {longPage.string(), "--eval", Cells("#changes"), "--eval",
                    "(function(){document.querySelectorAll('.controls button')[3].click();"
                    "return " +
                        Cells("#changes") + ";})()"});
  ASSERT_TRUE(shown.is_object());
  EXPECT_EQ(shown["errors"], Json::array());
  const Json firstShown = RunScript("browse.py", {first.string(), "--eval", Cells("#changes")});
  const Json lastShown = RunScript("browse.py", {last.string(), "--eval", Cells("#changes")});
  ASSERT_EQ(shown["values"][0].size(), 100u);
  EXPECT_EQ(shown["values"][0], firstShown["values"][0]);
  ASSERT_EQ(shown["values"][1].size(), count - lastFrom);
  EXPECT_EQ(shown["values"][1], lastShown["values"][0]);
}

// The data of a long table names a text met before by its number (both
// units columns from one list, an object by the row before's): read back
// as the page's script reads it, every row is the row given, where the
// texts of each column follow one another in orders that change.
TEST(Page, LongChangeTableDataReadsBackAsEveryRow) {
  auto result = SmallResult();
  result.decisions.clear();
  const char* attributes[] = {"CpDiameter", "CpLength", "CpTotalCost", "CpWeight"};
  const char* units[] = {"FEET", "INCH", "", "USD", "LB"};
  const char* statuses[] = {"scaled", "held-min", "unchanged", "relocated"};
  for (std::size_t i = 0; result.decisions.size() < zejob::PageWriter::kStaticRows + 2000; ++i) {
    const std::size_t rows = 1 + i % 4;
    for (std::size_t r = 0; r < rows; ++r) {
      zejob::Decision row;
      row.area = i % 50 < 25 ? "AREA ONE" : "AREA TWO";
      row.object = "PUMP P-" + std::to_string(i % 7);
      row.attribute = attributes[(r * (1 + i % 3) + i / 5) % 4];
      row.oldValue = std::to_string(i);
      row.newValue = std::to_string(r);
      row.oldUnits = units[(i + r) % 5];
      row.units = units[(i * r + r) % 5];
      row.currency = units[(i / 3) % 5];
      row.status = statuses[(i / 2 + r * r) % 4];
      result.decisions.push_back(row);
    }
  }
  std::ifstream in(Written(result, Folder()));
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string begin = "id=\"change-data\">";
  const std::size_t from = page.find(begin) + begin.size();
  const Json data = Json::parse(page.substr(from, page.find("</script>", from) - from));
  ASSERT_EQ(data.size(), result.decisions.size());
  std::vector<std::string> areas, names, unitNames, currencies, statusNames;
  std::string object;
  const auto read = [](const Json& cell, std::vector<std::string>& met) {
    if (cell.is_number()) return met.at(cell.get<std::size_t>());
    met.push_back(cell.get<std::string>());
    return met.back();
  };
  for (std::size_t i = 0; i < data.size(); ++i) {
    const Json& row = data[i];
    const zejob::Decision& given = result.decisions[i];
    if (row[1].is_string()) object = row[1].get<std::string>();
    EXPECT_EQ(read(row[0], areas), given.area) << i;
    EXPECT_EQ(object, given.object) << i;
    EXPECT_EQ(read(row[2], names), given.attribute) << i;
    EXPECT_EQ(row[3], given.oldValue) << i;
    EXPECT_EQ(row[4], given.newValue) << i;
    EXPECT_EQ(read(row[5], unitNames), given.oldUnits) << i;
    EXPECT_EQ(read(row[6], unitNames), given.units) << i;
    EXPECT_EQ(read(row[7], currencies), given.currency) << i;
    EXPECT_EQ(read(row[8], statusNames), given.status) << i;
  }
}

TEST(Page, FitsTheWidthOfAnA4PageWhenPrinted) {
  const auto folder = Folder();
  auto result = SmallResult();
  // A name with no place to break, and a long note.
  result.decisions[2].object = std::string(300, 'X');
  result.held[0].object = std::string(300, 'Y');
  result.decisions[3].note = std::string(200, 'n');
  const auto page = Written(result, folder);
  // 210 mm less 2 x 12 mm of margin, at 96 pixels an inch.
  const Json printed = RunScript("browse.py", {page.string(), "--print-width", "703"});
  ASSERT_TRUE(printed.is_object());
  EXPECT_EQ(printed["print_overflow"], Json::array());
  EXPECT_GT(printed["pdf_bytes"], 1000);
  EXPECT_EQ(printed["errors"], Json::array());
}

TEST(Page, PageThatCannotBeWrittenNamesItsFile) {
  const auto folder = Folder();
  // A long table's page is begun while its rows come: that it could not be
  // created, or that its writes failed, is told at its end all the same.
  const auto small = SmallResult();
  auto longer = small;
  while (longer.decisions.size() <= zejob::PageWriter::kStaticRows * 6) {
    longer.decisions.push_back(longer.decisions[longer.decisions.size() % 8]);
  }
  const zejob::Result* results[] = {&small, &longer};
  // Each names why, as the change table does.
  const std::pair<fs::path, std::string> cases[] = {
      {folder / "missing" / "scale.html", "No such file or directory"},
      {"/dev/full", "No space left on device"}};
  for (const auto& [page, why] : cases) {
    for (const zejob::Result* result : results) {
      std::string fault;
      EXPECT_FALSE(zejob::WritePage(page, *result, &fault)) << page;
      EXPECT_EQ(fault, page.string() + ": the page cannot be written: " + why);
    }
  }
}

}  // namespace
}  // namespace outputs_test
