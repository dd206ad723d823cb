#include "workbook.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "text.h"
#include "textnum32.h"
#include "zip.h"

namespace zejob {

namespace {

using Json = nlohmann::json;

// The change table's columns, as scale.csv has them.
const char* const kColumns[] = {"area",      "object",    "attribute", "old_value",
                                "new_value", "old_units", "units",     "currency",
                                "status",    "law_value", "limit",     "note"};
constexpr int kChangeColumns = sizeof kColumns / sizeof kColumns[0];
const double kChangeWidths[kChangeColumns] = {26, 36, 24, 12, 12, 10, 10, 9, 13, 12, 12, 30};

// The longest text a cell holds, in bytes.
constexpr std::size_t kCellText = 32767;

// The cell styles of styles.xml: 0 plain, then these, then one number
// format for each currency of the totals.
constexpr int kPlain = 0;
constexpr int kHeader = 1;
constexpr int kHeld = 2;
constexpr int kFirstCurrency = 3;

// The sheets in the workbook's order; the Changes sheets beyond the first
// come after these.
enum SheetNumber { kSummary = 1, kChanges = 2, kHeldSheet = 3, kNotReached = 4, kRun = 5 };

const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRelations[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The text as a cell holds it, valid UTF-8 cut at a character's start to
// what a cell holds: the text itself when it is so already (most are), else
// `scratch` made so.
std::string_view CellText(std::string_view text, std::string& scratch) {
  if (text.size() <= kCellText && IsUtf8(text)) return text;
  scratch = AsUtf8(text);
  if (scratch.size() > kCellText) {
    std::size_t end = kCellText;
    while (end > 0 && (static_cast<unsigned char>(scratch[end]) & 0xC0) == 0x80) --end;
    scratch.resize(end);
  }
  return scratch;
}

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The column's letters ("A", "L").
std::string Column(int column) {
  std::string letters;
  for (int c = column + 1; c > 0; c = (c - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return letters;
}

// Cells as XML, row by row. Cells carry no reference: each is the next of
// its row (a gap is an empty cell).
class Cells {
 public:
  void Row() {
    m_xml += "<row>";
    m_column = 0;
  }
  void EndRow() { m_xml += "</row>"; }

  void Text(int column, std::string_view text, int style = kPlain) {
    if (text.empty()) {
      Blank(column, style);
      return;
    }
    const std::string_view cell = CellText(text, m_scratch);
    Open(column, style);
    m_xml += " t=\"inlineStr\"><is><t";
    if (Space(cell.front()) || Space(cell.back())) m_xml += " xml:space=\"preserve\"";
    m_xml += '>';
    PutXmlText(m_xml, cell);
    m_xml += "</t></is></c>";
  }
  void Number(int column, double value, int style = kPlain) {
    if (!std::isfinite(value)) {
      // No spreadsheet number is infinite or not a number: its text.
      char text[kShortestNumberRoom];
      Text(column, std::string_view(text, text_number_shortest(value, text)), style);
      return;
    }
    Open(column, style);
    m_xml += "><v>";
    PutNumber(value);
    m_xml += "</v></c>";
  }
  void Bool(int column, bool value) {
    Open(column, kPlain);
    m_xml += value ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>";
  }
  // A cell with no value: written only for its style.
  void Blank(int column, int style) {
    if (style == kPlain) return;
    Open(column, style);
    m_xml += "/>";
  }
  // A value: a number where the project has one, its text otherwise.
  void Value(int column, std::string_view text, const std::optional<double>& number, int style) {
    if (number && !text.empty()) {
      Number(column, *number, style);
    } else {
      Text(column, text, style);
    }
  }
  void Optional(int column, const std::optional<double>& number, int style) {
    if (number) {
      Number(column, *number, style);
    } else {
      Blank(column, style);
    }
  }
  void Header(std::initializer_list<const char*> names) {
    Row();
    int column = 0;
    for (const char* name : names) Text(column++, name, kHeader);
    EndRow();
  }

  std::string& Xml() { return m_xml; }

 protected:
  void PutNumber(double value) {
    char text[kShortestNumberRoom];
    m_xml.append(text, text_number_shortest(value, text));
  }

  std::string m_xml;

 private:
  // Opens the cell at `column` ("<c s=..."), after empty cells for a gap.
  void Open(int column, int style) {
    for (; m_column < column; ++m_column) m_xml += "<c/>";
    ++m_column;
    if (style == kPlain) {
      m_xml += "<c";
    } else {
      m_xml += "<c s=\"";
      char digits[16];
      m_xml.append(digits, std::to_chars(digits, digits + sizeof digits, style).ptr);
      m_xml += '"';
    }
  }

  std::string m_scratch;
  int m_column = 0;  // cells of the row so far
};

// One sheet's XML handed to the package in pieces of rows.
class Sheet : public Cells {
 public:
  Sheet(ZipWriter& zip, std::size_t pieceRows) : m_zip(zip), m_pieceRows(pieceRows) {}

  // Starts the sheet's entry: the header frozen or not, the columns' widths.
  void Begin(int number, bool selected, bool frozen, const std::vector<double>& widths) {
    m_zip.Begin("xl/worksheets/sheet" + std::to_string(number) + ".xml");
    m_xml = kXmlHead;
    m_xml += "<worksheet xmlns=\"";
    m_xml += kMain;
    m_xml += "\" xmlns:r=\"";
    m_xml += kRelations;
    m_xml += "\"><sheetViews><sheetView";
    if (selected) m_xml += " tabSelected=\"1\"";
    m_xml += " workbookViewId=\"0\"";
    if (frozen) {
      m_xml +=
          "><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
          "<selection pane=\"bottomLeft\"/></sheetView>";
    } else {
      m_xml += "/>";
    }
    m_xml += "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    if (!widths.empty()) {
      m_xml += "<cols>";
      for (std::size_t i = 0; i < widths.size(); ++i) {
        // A width in characters, with the padding a spreadsheet adds to it.
        m_xml += "<col min=\"" + std::to_string(i + 1) + "\" max=\"" + std::to_string(i + 1) +
                 "\" width=\"";
        PutNumber(widths[i] + 0.7109375);
        m_xml += "\" customWidth=\"1\"/>";
      }
      m_xml += "</cols>";
    }
    m_xml += "<sheetData>";
    m_rows = 0;
    m_pending = 0;
  }

  // Ends the sheet: an autofilter over `filter` ("A1:L9") when given.
  void End(const std::string& filter) {
    m_xml += "</sheetData>";
    if (!filter.empty()) m_xml += "<autoFilter ref=\"" + filter + "\"/>";
    m_xml +=
        "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
        "footer=\"0.3\"/></worksheet>";
    m_zip.End(std::move(m_xml));
    m_xml = std::string();
  }

  void EndRow() {
    Cells::EndRow();
    ++m_rows;
    if (++m_pending >= m_pieceRows) {
      m_zip.Put(std::move(m_xml));
      m_xml = std::string();
      m_pending = 0;
    }
  }
  // The rows so far, the header's included.
  std::size_t Rows() const { return m_rows; }
  // Rows counted that are handed to the package some other way.
  void Counted(std::size_t rows) { m_rows += rows; }
  ZipWriter& Zip() { return m_zip; }

  void Header(std::initializer_list<const char*> names) {
    Cells::Header(names);
    ++m_rows;
  }

 private:
  ZipWriter& m_zip;
  std::size_t m_pieceRows;
  std::size_t m_rows = 0, m_pending = 0;
};

// Rows of the change table kept for a piece of the Changes sheet, whose XML
// is made on the thread that compresses it: each row's texts one after
// another in one buffer, and its numbers.
class ChangeRows {
 public:
  static constexpr int kTexts = 10;

  void Add(const DecisionView& row) {
    Record record;
    int i = 0;
    for (const std::string_view text :
         {row.area, row.object, row.attribute, row.oldValue, row.newValue, row.oldUnits, row.units,
          row.currency, row.status, row.note}) {
      m_texts += text;
      record.ends[i++] = m_texts.size();
    }
    const std::optional<double>* numbers[] = {&row.oldNumber, &row.newNumber, &row.lawValue,
                                              &row.limit};
    for (int n = 0; n < 4; ++n) {
      if (*numbers[n]) {
        record.numbers[n] = **numbers[n];
        record.has |= 1u << n;
      }
    }
    record.held = row.status == "held-min" || row.status == "held-max";
    m_rows.push_back(record);
  }
  std::size_t Size() const { return m_rows.size(); }

  // The rows' XML put after what `out` holds.
  void Xml(std::string& out) const {
    Cells cells;
    cells.Xml().swap(out);
    cells.Xml().reserve(cells.Xml().size() + m_texts.size() * 2 + m_rows.size() * 200);
    std::size_t begin = 0;
    for (const Record& record : m_rows) {
      std::string_view texts[kTexts];
      for (int i = 0; i < kTexts; ++i) {
        texts[i] = std::string_view(m_texts).substr(begin, record.ends[i] - begin);
        begin = record.ends[i];
      }
      std::optional<double> numbers[4];
      for (int n = 0; n < 4; ++n) {
        if (record.has & (1u << n)) numbers[n] = record.numbers[n];
      }
      const int style = record.held ? kHeld : kPlain;
      cells.Row();
      cells.Text(0, texts[0], style);
      cells.Text(1, texts[1], style);
      cells.Text(2, texts[2], style);
      cells.Value(3, texts[3], numbers[0], style);
      cells.Value(4, texts[4], numbers[1], style);
      cells.Text(5, texts[5], style);
      cells.Text(6, texts[6], style);
      cells.Text(7, texts[7], style);
      cells.Text(8, texts[8], style);
      cells.Optional(9, numbers[2], style);
      cells.Optional(10, numbers[3], style);
      cells.Text(11, texts[9], style);
      cells.EndRow();
    }
    cells.Xml().swap(out);
  }

 private:
  struct Record {
    std::size_t ends[kTexts];  // of each text in m_texts
    double numbers[4] = {};    // old, new, the law's, the limit
    unsigned has = 0;          // which of the numbers there are
    bool held = false;
  };
  std::string m_texts;
  std::vector<Record> m_rows;
};

// The record's members as rows of a name and a value; a member of a member
// is named "counts.scaled", an item of a list "command_line[2]".
void Flatten(const Json& value, const std::string& name,
             std::vector<std::pair<std::string, const Json*>>& rows) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      Flatten(member, name.empty() ? key : name + "." + key, rows);
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      Flatten(value[i], name + "[" + std::to_string(i) + "]", rows);
    }
  } else {
    rows.emplace_back(name, &value);
  }
}

// A number format that shows the currency after the amount.
std::string CurrencyFormat(const std::string& currency) {
  std::string name;
  for (char c : currency) {
    if (c != '"' && c != '\\') name += c;
  }
  return name.empty() ? "#,##0.00" : "#,##0.00 \"" + AsUtf8(name) + "\"";
}

// A text as an XML attribute's value: character data with its quotes
// escaped (the runs between them go whole, so that a character of several
// bytes stays the one character).
std::string Attribute(std::string_view text) {
  std::string out;
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
    PutXmlText(out, text.substr(0, quote));
    out += "&quot;";
    text.remove_prefix(quote + 1);
  }
  PutXmlText(out, text);
  return out;
}

std::string Styles(const std::vector<std::string>& currencies) {
  std::string xml = kXmlHead;
  xml += "<styleSheet xmlns=\"";
  xml += kMain;
  xml += "\">";
  if (!currencies.empty()) {
    xml += "<numFmts count=\"" + std::to_string(currencies.size()) + "\">";
    for (std::size_t i = 0; i < currencies.size(); ++i) {
      xml += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"" +
             Attribute(CurrencyFormat(currencies[i])) + "\"/>";
    }
    xml += "</numFmts>";
  }
  xml +=
      "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
      "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
      "<fills count=\"4\"><fill><patternFill patternType=\"none\"/></fill>"
      "<fill><patternFill patternType=\"gray125\"/></fill>"
      "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFE8E8E8\"/>"
      "<bgColor indexed=\"64\"/></patternFill></fill>"
      "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFE0A8\"/>"
      "<bgColor indexed=\"64\"/></patternFill></fill></fills>"
      "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
      "</cellStyleXfs>";
  xml += "<cellXfs count=\"" + std::to_string(kFirstCurrency + currencies.size()) + "\">";
  xml +=
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
      "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
      "applyFill=\"1\"/>"
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"3\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>";
  for (std::size_t i = 0; i < currencies.size(); ++i) {
    xml += "<xf numFmtId=\"" + std::to_string(164 + i) +
           "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
  }
  xml +=
      "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
      "</cellStyles></styleSheet>";
  return xml;
}

}  // namespace

struct WorkbookWriter::Book {
  std::filesystem::path file;
  ZipWriter zip{ZipWriter::ThreadsFor(process_cpu_count())};
  std::size_t rowsPerSheet = kSheetRows;
  std::size_t pieceRows = kPieceRows;
  std::optional<Sheet> changes;
  ChangeRows rows;   // of the Changes sheet, not yet handed to the package
  std::string head;  // the sheet's start, before its first rows
  // The Changes sheets in the workbook's order: each one's sheet number and
  // rows (the header's included).
  std::vector<std::pair<int, std::size_t>> changeSheets;
  bool failed = false;
  bool written = false;

  void StartChanges(int number) {
    changes.emplace(zip, pieceRows);
    changes->Begin(number, false, true,
                   std::vector<double>(std::begin(kChangeWidths), std::end(kChangeWidths)));
    changes->Row();
    int column = 0;
    for (const char* name : kColumns) changes->Text(column++, name, kHeader);
    changes->EndRow();
    head = std::move(changes->Xml());
    changes->Xml().clear();
    changeSheets.emplace_back(number, 0);
  }
  // The rows kept so far to the package, their XML made where they are
  // compressed.
  void PutRows() {
    changes->Counted(rows.Size());
    changes->Zip().Put([rows = std::make_shared<ChangeRows>(std::move(this->rows)),
                        head = std::move(head)](std::string& out) {
      out += head;
      rows->Xml(out);
    });
    rows = ChangeRows();
    head.clear();
  }
  void EndChanges() {
    changes->Counted(rows.Size());
    changes->Xml() = std::move(head);
    rows.Xml(changes->Xml());
    rows = ChangeRows();
    head.clear();
    const std::size_t total = changes->Rows();
    changeSheets.back().second = total;
    changes->End("A1:" + Column(kChangeColumns - 1) + std::to_string(total));
    changes.reset();
  }
};

WorkbookWriter::WorkbookWriter(const std::filesystem::path& file, std::size_t rowsPerSheet,
                               std::size_t pieceRows)
    : m_book(new Book) {
  Book& book = *m_book;
  book.file = file;
  book.rowsPerSheet = std::clamp<std::size_t>(rowsPerSheet, 2, kSheetRows);
  book.pieceRows = std::max<std::size_t>(pieceRows, 1);
  if (!book.zip.Open(file)) {
    book.failed = true;
    return;
  }
  // The Changes sheet is written as its rows come, first in the file; the
  // others once the job is done.
  book.StartChanges(kChanges);
}

WorkbookWriter::~WorkbookWriter() {
  // A workbook not written is closed all the same (its file then holds
  // what was written so far).
  if (!m_book->failed && !m_book->written) m_book->zip.Close();
}

void WorkbookWriter::Add(const Decision& row) { Add(ViewOf(row)); }

void WorkbookWriter::Add(const DecisionView& row) {
  Book& book = *m_book;
  if (book.failed) return;
  if (book.changes->Rows() + book.rows.Size() >= book.rowsPerSheet) {
    book.EndChanges();
    // "Changes 2" and on are numbered after the five sheets.
    book.StartChanges(kRun + static_cast<int>(book.changeSheets.size()));
  }
  book.rows.Add(row);
  if (book.rows.Size() >= book.pieceRows) book.PutRows();
}

bool WorkbookWriter::Write(const Result& result, std::string* fault) {
  Book& book = *m_book;
  const auto failure = [&] {
    const int error = book.zip.Error();
    return book.file.string() + ": the workbook cannot be written" +
           (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
  };
  if (book.failed || book.written) {
    *fault = failure();
    return false;
  }
  book.written = true;
  book.EndChanges();
  ZipWriter& zip = book.zip;
  Sheet sheet(zip, book.pieceRows);

  // Summary: the area table, then the cost totals.
  sheet.Begin(kSummary, true, false, {30, 14, 14, 14, 14, 14, 14});
  sheet.Header({"area", "components", "not reached", "scaled", "relocated", "held", "deleted"});
  for (const auto& area : result.areas) {
    sheet.Row();
    sheet.Text(0, area.area);
    int column = 1;
    for (int count :
         {area.components, area.notReached, area.scaled, area.relocated, area.held, area.deleted}) {
      sheet.Number(column++, count);
    }
    sheet.EndRow();
  }
  sheet.Row();
  sheet.EndRow();
  sheet.Header({"area", "attribute", "currency", "before", "after"});
  std::vector<std::string> currencies;
  for (const auto& total : result.totals) {
    auto found = std::find(currencies.begin(), currencies.end(), total.currency);
    const int style = kFirstCurrency + static_cast<int>(found - currencies.begin());
    if (found == currencies.end()) currencies.push_back(total.currency);
    sheet.Row();
    sheet.Text(0, total.area);
    sheet.Text(1, total.attribute);
    sheet.Text(2, total.currency);
    sheet.Number(3, total.before, style);
    sheet.Number(4, total.after, style);
    sheet.EndRow();
  }
  sheet.End("");

  // Held and Not reached.
  sheet.Begin(kHeldSheet, false, true, {});
  sheet.Header(
      {"area", "object", "attribute", "old_value", "law_value", "limit", "units", "status"});
  for (const auto& row : result.held) {
    sheet.Row();
    sheet.Text(0, row.area, kHeld);
    sheet.Text(1, row.object, kHeld);
    sheet.Text(2, row.attribute, kHeld);
    sheet.Value(3, row.oldValue, row.oldNumber, kHeld);
    sheet.Optional(4, row.lawValue, kHeld);
    sheet.Optional(5, row.limit, kHeld);
    sheet.Text(6, row.units, kHeld);
    sheet.Text(7, row.status, kHeld);
    sheet.EndRow();
  }
  sheet.End("");
  sheet.Begin(kNotReached, false, true, {});
  sheet.Header({"area", "object", "note"});
  for (const auto& row : result.notReached) {
    sheet.Row();
    sheet.Text(0, row.area);
    sheet.Text(1, row.object);
    sheet.Text(2, row.note);
    sheet.EndRow();
  }
  sheet.End("");

  // Run: the exit status, then the run record member by member.
  sheet.Begin(kRun, false, false, {28, 70});
  sheet.Header({"name", "value"});
  sheet.Row();
  sheet.Text(0, "exit_status");
  sheet.Number(1, result.status);
  sheet.EndRow();
  const Json record = Json::parse(result.runRecord, nullptr, false);
  std::vector<std::pair<std::string, const Json*>> members;
  if (!record.is_discarded()) Flatten(record, "", members);
  for (const auto& [name, value] : members) {
    sheet.Row();
    sheet.Text(0, name);
    if (value->is_number()) {
      sheet.Number(1, value->get<double>());
    } else if (value->is_boolean()) {
      sheet.Bool(1, value->get<bool>());
    } else if (value->is_string()) {
      sheet.Text(1, value->get<std::string>());
    }
    sheet.EndRow();
  }
  sheet.End("");

  // The workbook: its sheets in order, the Changes sheets' filters, styles
  // and the package's parts.
  std::vector<std::pair<std::string, int>> sheets = {{"Summary", kSummary},
                                                     {"Changes", kChanges},
                                                     {"Held", kHeldSheet},
                                                     {"Not reached", kNotReached},
                                                     {"Run", kRun}};
  for (std::size_t i = 1; i < book.changeSheets.size(); ++i) {
    sheets.emplace_back("Changes " + std::to_string(i + 1), book.changeSheets[i].first);
  }
  std::string xml = kXmlHead;
  xml += "<workbook xmlns=\"";
  xml += kMain;
  xml += "\" xmlns:r=\"";
  xml += kRelations;
  xml += "\"><workbookPr/><bookViews><workbookView/></bookViews><sheets>";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    xml += "<sheet name=\"" + Attribute(sheets[i].first) + "\" sheetId=\"" + std::to_string(i + 1) +
           "\" r:id=\"rId" + std::to_string(sheets[i].second) + "\"/>";
  }
  xml += "</sheets><definedNames>";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    for (const auto& [number, rows] : book.changeSheets) {
      if (number != sheets[i].second) continue;
      // The range the sheet's filter works on: 'Changes 2'!$A$1:$L$4.
      const std::string& name = sheets[i].first;
      const std::string sheetName = name.find(' ') == std::string::npos ? name : "'" + name + "'";
      xml += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(i) +
             "\" hidden=\"1\">" + Attribute(sheetName) + "!$A$1:$" + Column(kChangeColumns - 1) +
             "$" + std::to_string(rows) + "</definedName>";
    }
  }
  xml += "</definedNames><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";
  zip.Begin("xl/workbook.xml");
  zip.End(std::move(xml));

  xml = kXmlHead;
  xml += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  const int sheetCount = static_cast<int>(sheets.size());
  for (int number = 1; number <= sheetCount; ++number) {
    xml += "<Relationship Id=\"rId" + std::to_string(number) + "\" Type=\"" + kRelations +
           "/worksheet\" Target=\"worksheets/sheet" + std::to_string(number) + ".xml\"/>";
  }
  xml += "<Relationship Id=\"rId" + std::to_string(sheetCount + 1) + "\" Type=\"" + kRelations +
         "/styles\" Target=\"styles.xml\"/></Relationships>";
  zip.Begin("xl/_rels/workbook.xml.rels");
  zip.End(std::move(xml));

  zip.Begin("xl/styles.xml");
  zip.End(Styles(currencies));

  xml = kXmlHead;
  xml +=
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"";
  xml += kRelations;
  xml += "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  zip.Begin("_rels/.rels");
  zip.End(std::move(xml));

  xml = kXmlHead;
  xml +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  for (int number = 1; number <= sheetCount; ++number) {
    xml += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(number) +
           ".xml\" ContentType=\"application/"
           "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  }
  xml += "</Types>";
  zip.Begin("[Content_Types].xml");
  zip.End(std::move(xml));

  if (!zip.Close()) {
    *fault = failure();
    return false;
  }
  return true;
}

bool WriteWorkbook(const std::filesystem::path& file, const Result& result, std::string* fault) {
  WorkbookWriter writer(file);
  for (const auto& row : result.decisions) writer.Add(row);
  return writer.Write(result, fault);
}

}  // namespace zejob
