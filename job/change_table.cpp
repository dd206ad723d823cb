#include "change_table.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "project_walk.h"
#include "textnum32.h"
#include "values.h"

namespace zecli {

namespace {

const char* const kColumns[] = {"area",      "object",    "attribute", "old_value",
                                "new_value", "old_units", "units",     "currency",
                                "status",    "law_value", "limit",     "note"};

// A number of the row as the project file writes it, or nothing.
void PutNumberField(std::string& out, const std::optional<double>& value) {
  if (!value) return;
  char number[64];
  const char* end = ExactNumber(*value, number);
  PutCsvField(out, std::string_view(number, static_cast<std::size_t>(end - number)));
}

// What a byte asks of a CSV field: quotes (a comma, a quote, a line end) or
// writing \xNN (a control byte that a terminal or a spreadsheet would act
// on: ESC, BEL ..., all but tabs and line ends).
constexpr unsigned char kQuote = 1;
constexpr unsigned char kControl = 2;

constexpr auto kByteClass = [] {
  std::array<unsigned char, 256> classes{};
  for (const unsigned char c : {',', '"', '\r', '\n'}) classes[c] = kQuote;
  for (unsigned c = 0; c < 0x20; ++c) {
    if (c != '\t' && c != '\r' && c != '\n') classes[c] = kControl;
  }
  classes[0x7F] = kControl;
  return classes;
}();

// What the bytes of the field ask of it, in one pass.
unsigned FieldClasses(std::string_view field) {
  unsigned classes = 0;
  for (const char c : field) classes |= kByteClass[static_cast<unsigned char>(c)];
  return classes;
}

// Whether a spreadsheet opening the table would take the field for a
// formula: a text (not a number) that starts with = + - @ or a tab or line
// end.
bool LooksLikeFormula(std::string_view field) {
  if (field.empty()) return false;
  const char first = field.front();
  if (first != '=' && first != '+' && first != '-' && first != '@' && first != '\t' &&
      first != '\r') {
    return false;
  }
  double number = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), number);
  return ec != std::errc() || end != field.data() + field.size() || !std::isfinite(number);
}

}  // namespace

void PutCsvField(std::string& out, std::string_view field) {
  const unsigned classes = FieldClasses(field);
  // Control bytes are written \xNN, as on the terminal; the bytes that ask
  // for quotes stay as they were.
  std::string escaped;
  if (classes & kControl) {
    escaped = text_escape_controls(field, true);
    field = escaped;
  }
  const bool formula = LooksLikeFormula(field);
  const bool quote = formula || (classes & kQuote) ||
                     (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quote) {
    out += field;
    return;
  }
  out += '"';
  if (formula) out += '\'';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

namespace {

// A field as the last row had it is written as it was then.
void PutRepeatedField(std::string& out, std::string_view field, std::string& last,
                      std::string& written) {
  if (field != last || written.empty()) {
    last = field;
    written.clear();
    PutCsvField(written, field);
  }
  out += written;
}

}  // namespace

void CsvLines::Put(std::string& out, const ChangeRow& row) {
  // The rows of an object follow one another: its area and name repeat.
  PutRepeatedField(out, row.area, m_area, m_areaField);
  out += ',';
  PutRepeatedField(out, row.object, m_object, m_objectField);
  out += ',';
  const std::string_view fields[] = {row.attribute,         row.oldValue, row.newValue,
                                     row.oldUnits,          row.units,    row.currency,
                                     StatusName(row.status)};
  for (const auto field : fields) {
    PutCsvField(out, field);
    out += ',';
  }
  PutNumberField(out, row.lawValue);
  out += ',';
  PutNumberField(out, row.limit);
  out += ',';
  PutCsvField(out, row.note);
  out += "\r\n";
}

namespace {

// A value of a JSON line: the project's number, its text, or null when the
// row has none (so that a column of numbers loads as numbers).
Json JsonValue(const std::optional<double>& number, const std::string& text) {
  if (number) return *number;
  return text.empty() ? Json(nullptr) : Json(text);
}

void PutJsonLine(std::string& out, const ChangeRow& row) {
  Json object;
  // The area and object always have their texts (streams have no area).
  object["area"] = row.area;
  object["object"] = row.object;
  object["attribute"] = JsonValue(std::nullopt, row.attribute);
  object["old_value"] = JsonValue(row.oldNumber, row.oldValue);
  object["new_value"] = JsonValue(row.newNumber, row.newValue);
  object["old_units"] = JsonValue(std::nullopt, row.oldUnits);
  object["units"] = JsonValue(std::nullopt, row.units);
  object["currency"] = JsonValue(std::nullopt, row.currency);
  object["status"] = StatusName(row.status);
  object["law_value"] = row.lawValue ? Json(*row.lawValue) : Json(nullptr);
  object["limit"] = row.limit ? Json(*row.limit) : Json(nullptr);
  object["note"] = JsonValue(std::nullopt, row.note);
  // Names may hold bytes that are not UTF-8; they are replaced, not refused.
  out += object.dump(-1, ' ', false, Json::error_handler_t::replace);
  out += '\n';
}

constexpr std::size_t kBufferSize = 1 << 16;
// Rows handed to the writing thread at once.
constexpr std::size_t kBatchRows = 512;

}  // namespace

ChangeTableWriter::ChangeTableWriter(const std::filesystem::path& file, ChangesFormat format)
    : m_file(file),
      m_format(format),
      m_out(std::fopen(file.c_str(), "wb")),
      m_handoff(1, [this](const Batch& batch) { Take(batch); }) {
  m_failed = m_out == nullptr;
  m_error = m_failed ? errno : 0;
  m_buffer.reserve(kBufferSize + 4096);
  if (m_format == ChangesFormat::Csv) {
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
      if (i > 0) m_buffer += ',';
      PutCsvField(m_buffer, kColumns[i]);
    }
    m_buffer += "\r\n";
  }
  // Without a thread the rows are written on the caller's.
  if (!m_failed) m_handoff.Start();
}

ChangeTableWriter::~ChangeTableWriter() {
  Stop();
  if (m_out) std::fclose(m_out);
}

void ChangeTableWriter::Put(const ChangeRow& row) {
  if (m_format == ChangesFormat::Csv) {
    m_lines.Put(m_buffer, row);
  } else {
    PutJsonLine(m_buffer, row);
  }
  if (m_buffer.size() >= kBufferSize) Flush();
}

void ChangeTableWriter::Write(const ChangeRow& row) {
  if (!m_handoff.Threaded()) {
    if (!m_failed) Put(row);
    return;
  }
  Batch& batch = m_handoff.Filling();
  if (batch.count == batch.rows.size()) batch.rows.emplace_back();
  batch.rows[batch.count++] = row;
  if (batch.count == kBatchRows) m_handoff.Hand();
}

// On the writer's thread.
void ChangeTableWriter::Take(const Batch& batch) {
  if (m_failed) return;
  try {
    for (std::size_t i = 0; i < batch.count; ++i) Put(batch.rows[i]);
  } catch (...) {
    m_failed = true;  // no room for the lines: the table is told as not written
  }
}

// Hands on what the caller holds and waits for the thread to write it all.
void ChangeTableWriter::Stop() { m_handoff.Finish(); }

void ChangeTableWriter::Flush() {
  errno = 0;
  if (m_out && !m_failed && !m_buffer.empty() &&
      std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out) != m_buffer.size()) {
    m_failed = true;
    m_error = errno;
  }
  m_buffer.clear();
}

bool ChangeTableWriter::Close(std::string* fault) {
  Stop();
  Flush();
  errno = 0;
  if (m_out && std::fclose(m_out) != 0 && !m_failed) {
    m_failed = true;
    m_error = errno;
  }
  m_out = nullptr;
  if (m_failed) {
    *fault = m_file.string() + ": the change table cannot be written" +
             (m_error != 0 ? std::string(": ") + std::strerror(m_error) : std::string());
    return false;
  }
  return true;
}

}  // namespace zecli
