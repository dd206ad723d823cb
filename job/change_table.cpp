#include "change_table.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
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

// Whether a field whose bytes ask nothing of it is written as it is: it
// does not start as a formula would, and neither starts nor ends with a
// blank.
bool PlainEnds(std::string_view field) {
  switch (field.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case ' ':
      return false;
    default:
      return field.back() != ' ';
  }
}

// Whether the bytes from `begin` to `end` ask nothing of their fields: no
// byte asks for quotes or \xNN, and the commas are the `commas` that part
// the fields. Read a block of bytes at a time.
bool PlainFields(const char* begin, const char* end, std::size_t commas) {
  std::size_t found = 0;
  const char* at = begin;
  for (; end - at >= static_cast<std::ptrdiff_t>(TextBlock16::kSize); at += TextBlock16::kSize) {
    // The bytes that ask for quotes or \xNN but commas: a quote, a line
    // end, a control byte but a tab, DEL.
    const TextBlock16 block(at);
    const unsigned asks =
        (block.Controls().Except(block.Equal('\t')) | block.Equal('\x7F') | block.Equal('"'))
            .Bits();
    if (asks != 0) return false;
    // A line has a few commas: counted one by one, with no call.
    for (unsigned commas16 = block.Equal(',').Bits(); commas16 != 0; commas16 &= commas16 - 1)
      ++found;
  }
  unsigned classes = 0;
  for (; at != end; ++at) {
    const char c = *at;
    if (c == ',') {
      ++found;
    } else {
      classes |= kByteClass[static_cast<unsigned char>(c)];
    }
  }
  return classes == 0 && found == commas;
}

bool Plain(std::string_view field) {
  return field.empty() ||
         (PlainEnds(field) && PlainFields(field.data(), field.data() + field.size(), 0));
}

}  // namespace

void PutCsvField(std::string& out, std::string_view field) {
  if (Plain(field)) {
    out += field;
    return;
  }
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

// A field as the last row had it is written as it was then.
std::string_view CsvLines::Repeated(std::string_view field, Repeat& last) {
  if (field != last.text || last.written.empty()) {
    last.text = field;
    last.written.clear();
    PutCsvField(last.written, field);
  }
  return last.written;
}

void CsvLines::Put(std::string& out, const zejob::DecisionView& row) {
  char law[64], limit[64];  // ExactNumber's room
  const auto number = [](const std::optional<double>& value, char* text) {
    return value
               ? std::string_view(text, static_cast<std::size_t>(ExactNumber(*value, text) - text))
               : std::string_view();
  };
  // The rows of an object follow one another: its area and name repeat.
  const std::string_view area = Repeated(row.area, m_area);
  const std::string_view object = Repeated(row.object, m_object);
  const std::string_view fields[] = {row.attribute,
                                     row.oldValue,
                                     row.newValue,
                                     row.oldUnits,
                                     row.units,
                                     row.currency,
                                     row.status,
                                     number(row.lawValue, law),
                                     number(row.limit, limit),
                                     row.note};
  // Most lines are their fields as they are, with commas: such a line is
  // made in one piece, and its fields' bytes are then read at once, their
  // ends one by one.
  std::size_t size = area.size() + object.size() + std::size(fields) + 3;
  for (const auto field : fields) size += field.size();
  const std::size_t at = out.size();
  out.resize(at + size);
  char* end = std::copy(area.begin(), area.end(), out.data() + at);
  *end++ = ',';
  end = std::copy(object.begin(), object.end(), end);
  const char* const rest = end;
  bool plainEnds = true;
  for (const auto field : fields) {
    *end++ = ',';
    if (field.empty()) continue;
    std::memcpy(end, field.data(), field.size());
    end += field.size();
    plainEnds = plainEnds && PlainEnds(field);
  }
  if (plainEnds && PlainFields(rest, end, std::size(fields))) {
    *end++ = '\r';
    *end = '\n';
    return;
  }
  // A field in quotes or escaped: the line again, field by field.
  out.resize(at);
  out += area;
  out += ',';
  out += object;
  for (const auto field : fields) {
    out += ',';
    PutCsvField(out, field);
  }
  out += "\r\n";
}

namespace {

// A value of a JSON line: the project's number, its text, or null when the
// row has none (so that a column of numbers loads as numbers).
Json JsonValue(const std::optional<double>& number, std::string_view text) {
  if (number) return *number;
  return text.empty() ? Json(nullptr) : Json(text);
}

void PutJsonLine(std::string& out, const zejob::DecisionView& row) {
  Json object;
  // The area and object always have their texts (streams have no area).
  object["area"] = std::string(row.area);
  object["object"] = std::string(row.object);
  object["attribute"] = JsonValue(std::nullopt, row.attribute);
  object["old_value"] = JsonValue(row.oldNumber, row.oldValue);
  object["new_value"] = JsonValue(row.newNumber, row.newValue);
  object["old_units"] = JsonValue(std::nullopt, row.oldUnits);
  object["units"] = JsonValue(std::nullopt, row.units);
  object["currency"] = JsonValue(std::nullopt, row.currency);
  object["status"] = std::string(row.status);
  object["law_value"] = row.lawValue ? Json(*row.lawValue) : Json(nullptr);
  object["limit"] = row.limit ? Json(*row.limit) : Json(nullptr);
  object["note"] = JsonValue(std::nullopt, row.note);
  // Names may hold bytes that are not UTF-8; they are replaced, not refused.
  out += object.dump(-1, ' ', false, Json::error_handler_t::replace);
  out += '\n';
}

// Lines written at once; rows handed to the writing thread at once, and how
// many such batches may wait for it (some 300 KB each).
constexpr std::size_t kBufferSize = 1 << 16;
constexpr std::size_t kBatchRows = 1024;
constexpr std::size_t kBatchesAhead = 4;

}  // namespace

ChangeTableWriter::ChangeTableWriter(const std::filesystem::path& file, ChangesFormat format)
    : m_file(file),
      m_format(format),
      m_out(std::fopen(file.c_str(), "wb")),
      m_handoff(kBatchesAhead, [this](const Batch& batch) { Take(batch); }) {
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
  // Without a thread the lines are made and written on the caller's; with
  // one, on the thread, after the header.
  if (!m_failed) m_handoff.Start();
}

ChangeTableWriter::~ChangeTableWriter() {
  Stop();
  if (m_out) std::fclose(m_out);
}

void ChangeTableWriter::Write(const ChangeRow& row) {
  if (m_noRoom) return;
  if (!m_handoff.Threaded()) {
    if (m_failed) return;
    // No room for the lines: the table is told as not written.
    if (!Put(ViewOf(row))) m_noRoom = true;
    return;
  }
  Batch& batch = m_handoff.Filling();
  try {
    if (batch.rows.empty()) batch.rows.Reserve(kBatchRows, 0);
    batch.rows.Add(row);
  } catch (const std::bad_alloc&) {
    m_noRoom = true;  // no room for the rows: the table is told as not written
    return;
  }
  if (batch.rows.size() == kBatchRows) m_handoff.Hand();
}

// On the caller's thread without a thread of the writer's, else on that one.
// False where there is no room for the line.
bool ChangeTableWriter::Put(const zejob::DecisionView& row) {
  try {
    if (m_buffer.capacity() < kBufferSize) m_buffer.reserve(kBufferSize + 4096);
    if (m_format == ChangesFormat::Csv) {
      m_lines.Put(m_buffer, row);
    } else {
      PutJsonLine(m_buffer, row);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (m_buffer.size() >= kBufferSize) Flush();
  return true;
}

// On the writer's thread.
void ChangeTableWriter::Take(const Batch& batch) {
  for (std::size_t i = 0; i < batch.rows.size() && !m_failed; ++i) {
    if (!Put(batch.rows[i])) {
      m_failed = true;
      m_error = ENOMEM;
    }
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
  if (m_noRoom && !m_failed) {
    m_failed = true;
    m_error = ENOMEM;
  }
  if (m_failed) {
    *fault = m_file.string() + ": the change table cannot be written" +
             (m_error != 0 ? std::string(": ") + std::strerror(m_error) : std::string());
    return false;
  }
  return true;
}

}  // namespace zecli
