#include "change_table.h"

#include <array>
#include <charconv>
#include <iterator>
#include <string_view>

#include "values.h"

namespace zecli {

namespace {

const char* const kColumns[] = {"area",      "object", "attribute", "old_value",
                                "new_value", "units",  "currency",  "status",
                                "law_value", "limit",  "note"};

std::string Number(const std::optional<double>& value) {
  return value ? ExactNumber(*value) : std::string();
}

// A field in double quotes when it holds a comma, a quote or a line end
// (and when it starts or ends with a blank, which some readers trim).
constexpr auto kQuoted = [] {
  std::array<bool, 256> quoted{};
  for (const unsigned char c : {',', '"', '\r', '\n'}) quoted[c] = true;
  return quoted;
}();

void PutCsvField(std::string& out, std::string_view field) {
  bool quote = !field.empty() && (field.front() == ' ' || field.back() == ' ');
  for (const char c : field) quote |= kQuoted[static_cast<unsigned char>(c)];
  if (!quote) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void PutCsv(std::string& out, const ChangeRow& row) {
  const std::string_view fields[] = {
      row.area,     row.object, row.attribute, row.oldValue,
      row.newValue, row.units,  row.currency,  StatusName(row.status)};
  for (const auto field : fields) {
    PutCsvField(out, field);
    out += ',';
  }
  PutCsvField(out, Number(row.lawValue));
  out += ',';
  PutCsvField(out, Number(row.limit));
  out += ',';
  PutCsvField(out, row.note);
  out += "\r\n";
}

void PutJsonLine(std::string& out, const ChangeRow& row) {
  Json object;
  const std::string fields[] = {
      row.area,  row.object,   row.attribute,          row.oldValue,         row.newValue,
      row.units, row.currency, StatusName(row.status), Number(row.lawValue), Number(row.limit),
      row.note};
  for (std::size_t i = 0; i < std::size(fields); ++i) object[kColumns[i]] = fields[i];
  // Numbers stay numbers where the project has them.
  if (row.oldNumber) object["old_value"] = *row.oldNumber;
  if (row.newNumber) object["new_value"] = *row.newNumber;
  object["law_value"] = row.lawValue ? Json(*row.lawValue) : Json(nullptr);
  object["limit"] = row.limit ? Json(*row.limit) : Json(nullptr);
  // Names may hold bytes that are not UTF-8; they are replaced, not refused.
  out += object.dump(-1, ' ', false, Json::error_handler_t::replace);
  out += '\n';
}

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

ChangeTableWriter::ChangeTableWriter(const std::filesystem::path& file, ChangesFormat format)
    : m_file(file), m_format(format), m_out(std::fopen(file.c_str(), "wb")) {
  m_failed = m_out == nullptr;
  m_buffer.reserve(kBufferSize + 4096);
  if (m_format != ChangesFormat::Csv) return;
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    if (i > 0) m_buffer += ',';
    PutCsvField(m_buffer, kColumns[i]);
  }
  m_buffer += "\r\n";
}

ChangeTableWriter::~ChangeTableWriter() {
  if (m_out) std::fclose(m_out);
}

void ChangeTableWriter::Write(const ChangeRow& row) {
  if (m_format == ChangesFormat::Csv) {
    PutCsv(m_buffer, row);
  } else {
    PutJsonLine(m_buffer, row);
  }
  if (m_buffer.size() >= kBufferSize) Flush();
}

void ChangeTableWriter::Flush() {
  if (m_out && !m_buffer.empty() &&
      std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out) != m_buffer.size()) {
    m_failed = true;
  }
  m_buffer.clear();
}

bool ChangeTableWriter::Close(std::string* fault) {
  Flush();
  if (m_out && std::fclose(m_out) != 0) m_failed = true;
  m_out = nullptr;
  if (m_failed) {
    *fault = m_file.string() + ": the change table cannot be written";
    return false;
  }
  return true;
}

}  // namespace zecli
