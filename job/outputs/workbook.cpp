#include "workbook.h"

#include <xlsxwriter.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "text.h"

namespace zejob {

namespace {

using Json = nlohmann::json;

// The change table's columns, as scale.csv has them.
const char* const kColumns[] = {"area",      "object",    "attribute", "old_value",
                                "new_value", "old_units", "units",     "currency",
                                "status",    "law_value", "limit",     "note"};
constexpr lxw_col_t kChangeColumns = sizeof kColumns / sizeof kColumns[0];

// The longest text a cell holds, in bytes.
constexpr std::size_t kCellText = 32767;

// The text as a cell holds it, valid UTF-8 cut at a character's start to
// what a cell holds: the text itself when it is so already (most are), else
// `scratch` made so.
const char* CellText(const std::string& text, std::string& scratch) {
  if (text.size() <= kCellText && IsUtf8(text)) return text.c_str();
  scratch = AsUtf8(text);
  if (scratch.size() > kCellText) {
    std::size_t end = kCellText;
    while (end > 0 && (static_cast<unsigned char>(scratch[end]) & 0xC0) == 0x80) --end;
    scratch.resize(end);
  }
  return scratch.c_str();
}

}  // namespace

struct WorkbookWriter::Book {
  std::filesystem::path file;
  lxw_workbook* workbook = nullptr;
  lxw_worksheet* summary = nullptr;
  lxw_worksheet* changes = nullptr;
  lxw_worksheet* held = nullptr;
  lxw_worksheet* notReached = nullptr;
  lxw_worksheet* run = nullptr;
  lxw_format* header = nullptr;
  lxw_format* heldRow = nullptr;
  std::size_t rowsPerSheet = kSheetRows;
  int changeSheets = 1;
  lxw_row_t row = 0;  // the next row of the Changes sheet being written
  bool failed = false;
  std::string scratch;  // a text made fit for a cell

  void Check(lxw_error error) {
    if (error != LXW_NO_ERROR) failed = true;
  }
  void Text(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, const std::string& text,
            lxw_format* format = nullptr) {
    if (text.empty()) {
      if (format) Check(worksheet_write_blank(sheet, r, c, format));
      return;
    }
    Check(worksheet_write_string(sheet, r, c, CellText(text, scratch), format));
  }
  void Number(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, double value,
              lxw_format* format = nullptr) {
    Check(worksheet_write_number(sheet, r, c, value, format));
  }
  // A value: a number where the project has one, its text otherwise.
  void Value(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, const std::string& text,
             const std::optional<double>& number, lxw_format* format) {
    if (number && !text.empty()) {
      Number(sheet, r, c, *number, format);
    } else {
      Text(sheet, r, c, text, format);
    }
  }
  void Optional(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, const std::optional<double>& number,
                lxw_format* format) {
    if (number) {
      Number(sheet, r, c, *number, format);
    } else if (format) {
      Check(worksheet_write_blank(sheet, r, c, format));
    }
  }
  void Header(lxw_worksheet* sheet, std::initializer_list<const char*> names) {
    lxw_col_t c = 0;
    for (const char* name : names) Text(sheet, 0, c++, name, header);
  }
  lxw_worksheet* Sheet(const char* name) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, name);
    if (!sheet) failed = true;
    return sheet;
  }
  void StartChanges(lxw_worksheet* sheet) {
    lxw_col_t c = 0;
    for (const char* name : kColumns) Text(sheet, 0, c++, name, header);
    worksheet_freeze_panes(sheet, 1, 0);
    const double widths[kChangeColumns] = {26, 36, 24, 12, 12, 10, 10, 9, 13, 12, 12, 30};
    for (lxw_col_t i = 0; i < kChangeColumns; ++i) {
      Check(worksheet_set_column(sheet, i, i, widths[i], nullptr));
    }
  }
  void EndChanges(lxw_worksheet* sheet, lxw_row_t rows) {
    Check(worksheet_autofilter(sheet, 0, 0, rows > 0 ? rows - 1 : 0, kChangeColumns - 1));
  }
};

WorkbookWriter::WorkbookWriter(const std::filesystem::path& file, std::size_t rowsPerSheet)
    : m_book(new Book) {
  Book& book = *m_book;
  book.file = file;
  book.rowsPerSheet = std::clamp<std::size_t>(rowsPerSheet, 2, kSheetRows);
  // Rows go to the file as they are written, not kept.
  // The library tells a file it cannot make on the standard error stream;
  // the job tells it itself.
  if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
    std::fclose(out);
  } else {
    book.failed = true;
    return;
  }
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  options.use_zip64 = LXW_TRUE;
  book.workbook = workbook_new_opt(file.c_str(), &options);
  if (!book.workbook) {
    book.failed = true;
    return;
  }
  book.header = workbook_add_format(book.workbook);
  format_set_bold(book.header);
  format_set_bg_color(book.header, 0xE8E8E8);
  book.heldRow = workbook_add_format(book.workbook);
  format_set_bg_color(book.heldRow, 0xFFE0A8);
  book.summary = book.Sheet("Summary");
  book.changes = book.Sheet("Changes");
  book.held = book.Sheet("Held");
  book.notReached = book.Sheet("Not reached");
  book.run = book.Sheet("Run");
  if (book.changes) book.StartChanges(book.changes);
  book.row = 1;
}

WorkbookWriter::~WorkbookWriter() {
  // A workbook not written is closed all the same (its file then holds
  // what was written so far).
  if (m_book->workbook) workbook_close(m_book->workbook);
}

void WorkbookWriter::Add(const Decision& row) {
  Book& book = *m_book;
  if (book.failed || !book.changes) return;
  if (book.row >= book.rowsPerSheet) {
    book.EndChanges(book.changes, book.row);
    const std::string name = "Changes " + std::to_string(++book.changeSheets);
    book.changes = book.Sheet(name.c_str());
    if (!book.changes) return;
    book.StartChanges(book.changes);
    book.row = 1;
  }
  lxw_worksheet* sheet = book.changes;
  const lxw_row_t r = book.row++;
  const bool held = row.status == "held-min" || row.status == "held-max";
  lxw_format* format = held ? book.heldRow : nullptr;
  book.Text(sheet, r, 0, row.area, format);
  book.Text(sheet, r, 1, row.object, format);
  book.Text(sheet, r, 2, row.attribute, format);
  book.Value(sheet, r, 3, row.oldValue, row.oldNumber, format);
  book.Value(sheet, r, 4, row.newValue, row.newNumber, format);
  book.Text(sheet, r, 5, row.oldUnits, format);
  book.Text(sheet, r, 6, row.units, format);
  book.Text(sheet, r, 7, row.currency, format);
  book.Text(sheet, r, 8, row.status, format);
  book.Optional(sheet, r, 9, row.lawValue, format);
  book.Optional(sheet, r, 10, row.limit, format);
  book.Text(sheet, r, 11, row.note, format);
}

namespace {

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

}  // namespace

bool WorkbookWriter::Write(const Result& result, std::string* fault) {
  Book& book = *m_book;
  if (book.changes) book.EndChanges(book.changes, book.row);
  if (!book.failed) {
    // Summary: the area table, then the cost totals.
    lxw_worksheet* sheet = book.summary;
    book.Header(sheet,
                {"area", "components", "not reached", "scaled", "relocated", "held", "deleted"});
    book.Check(worksheet_set_column(sheet, 0, 0, 30, nullptr));
    book.Check(worksheet_set_column(sheet, 1, 6, 14, nullptr));
    lxw_row_t r = 1;
    for (const auto& area : result.areas) {
      book.Text(sheet, r, 0, area.area);
      lxw_col_t c = 1;
      for (int count : {area.components, area.notReached, area.scaled, area.relocated, area.held,
                        area.deleted}) {
        book.Number(sheet, r, c++, count);
      }
      ++r;
    }
    ++r;
    lxw_col_t c = 0;
    for (const char* name : {"area", "attribute", "currency", "before", "after"}) {
      book.Text(sheet, r, c++, name, book.header);
    }
    ++r;
    std::vector<std::pair<std::string, lxw_format*>> formats;
    for (const auto& total : result.totals) {
      lxw_format* format = nullptr;
      for (const auto& [currency, made] : formats) {
        if (currency == total.currency) format = made;
      }
      if (!format) {
        format = workbook_add_format(book.workbook);
        const std::string code = CurrencyFormat(total.currency);
        format_set_num_format(format, code.c_str());
        formats.emplace_back(total.currency, format);
      }
      book.Text(sheet, r, 0, total.area);
      book.Text(sheet, r, 1, total.attribute);
      book.Text(sheet, r, 2, total.currency);
      book.Number(sheet, r, 3, total.before, format);
      book.Number(sheet, r, 4, total.after, format);
      ++r;
    }

    // Held and Not reached.
    sheet = book.held;
    book.Header(sheet, {"area", "object", "attribute", "old_value", "law_value", "limit", "units",
                        "status"});
    worksheet_freeze_panes(sheet, 1, 0);
    r = 1;
    for (const auto& row : result.held) {
      book.Text(sheet, r, 0, row.area, book.heldRow);
      book.Text(sheet, r, 1, row.object, book.heldRow);
      book.Text(sheet, r, 2, row.attribute, book.heldRow);
      book.Value(sheet, r, 3, row.oldValue, row.oldNumber, book.heldRow);
      book.Optional(sheet, r, 4, row.lawValue, book.heldRow);
      book.Optional(sheet, r, 5, row.limit, book.heldRow);
      book.Text(sheet, r, 6, row.units, book.heldRow);
      book.Text(sheet, r, 7, row.status, book.heldRow);
      ++r;
    }
    sheet = book.notReached;
    book.Header(sheet, {"area", "object", "note"});
    worksheet_freeze_panes(sheet, 1, 0);
    r = 1;
    for (const auto& row : result.notReached) {
      book.Text(sheet, r, 0, row.area);
      book.Text(sheet, r, 1, row.object);
      book.Text(sheet, r, 2, row.note);
      ++r;
    }

    // Run: the exit status, then the run record member by member.
    sheet = book.run;
    book.Header(sheet, {"name", "value"});
    book.Check(worksheet_set_column(sheet, 0, 0, 28, nullptr));
    book.Check(worksheet_set_column(sheet, 1, 1, 70, nullptr));
    book.Text(sheet, 1, 0, "exit_status");
    book.Number(sheet, 1, 1, result.status);
    r = 2;
    const Json record = Json::parse(result.runRecord, nullptr, false);
    std::vector<std::pair<std::string, const Json*>> members;
    if (!record.is_discarded()) Flatten(record, "", members);
    for (const auto& [name, value] : members) {
      book.Text(sheet, r, 0, name);
      if (value->is_number()) {
        book.Number(sheet, r, 1, value->get<double>());
      } else if (value->is_boolean()) {
        book.Check(worksheet_write_boolean(sheet, r, 1, value->get<bool>(), nullptr));
      } else if (value->is_string()) {
        book.Text(sheet, r, 1, value->get<std::string>());
      }
      ++r;
    }
  }
  lxw_workbook* workbook = book.workbook;
  book.workbook = nullptr;
  if (!workbook || workbook_close(workbook) != LXW_NO_ERROR || book.failed) {
    *fault = book.file.string() + ": the workbook cannot be written";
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
