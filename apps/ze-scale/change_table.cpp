#include "change_table.h"

#include <charconv>
#include <fstream>

#include "values.h"

namespace zecli {

namespace {

const char* const kColumns[] = {"area",      "object", "attribute", "old_value",
                                "new_value", "units",  "currency",  "status",
                                "law_value", "limit",  "note"};

std::string Number(const std::optional<double>& value) {
  return value ? ExactNumber(*value) : std::string();
}

std::vector<std::string> Fields(const ChangeRow& row) {
  return {row.area,  row.object,   row.attribute,          row.oldValue,         row.newValue,
          row.units, row.currency, StatusName(row.status), Number(row.lawValue), Number(row.limit),
          row.note};
}

// A field in double quotes when it holds a comma, a quote or a line end
// (and when it starts or ends with a blank, which some readers trim).
std::string CsvField(const std::string& field) {
  const bool quote = field.find_first_of(",\"\r\n") != std::string::npos ||
                     (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quote) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

void WriteCsv(std::ostream& out, const std::vector<ChangeRow>& rows) {
  const auto line = [&out](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out << ',';
      out << CsvField(fields[i]);
    }
    out << "\r\n";
  };
  line(std::vector<std::string>(std::begin(kColumns), std::end(kColumns)));
  for (const auto& row : rows) line(Fields(row));
}

void WriteJsonLines(std::ostream& out, const std::vector<ChangeRow>& rows) {
  for (const auto& row : rows) {
    Json object;
    const auto fields = Fields(row);
    for (std::size_t i = 0; i < fields.size(); ++i) object[kColumns[i]] = fields[i];
    // Numbers stay numbers where the project has them.
    if (row.oldNumber) object["old_value"] = *row.oldNumber;
    if (row.newNumber) object["new_value"] = *row.newNumber;
    object["law_value"] = row.lawValue ? Json(*row.lawValue) : Json(nullptr);
    object["limit"] = row.limit ? Json(*row.limit) : Json(nullptr);
    // Names may hold bytes that are not UTF-8; they are replaced, not refused.
    out << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  }
}

}  // namespace

bool WriteChangeTable(const std::filesystem::path& file, ChangesFormat format,
                      const std::vector<ChangeRow>& rows, std::string* fault) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) {
    if (format == ChangesFormat::Csv) {
      WriteCsv(out, rows);
    } else {
      WriteJsonLines(out, rows);
    }
    out.close();
  }
  if (!out) {
    *fault = file.string() + ": the change table cannot be written";
    return false;
  }
  return true;
}

}  // namespace zecli
