// The change table of a job: scale.csv (RFC 4180, a header line, CRLF line
// ends) or, with --changes-format json, one JSON object a line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "changes.h"

namespace zecli {

enum class ChangesFormat { Csv, Json };

// Writes the rows to `file`. False with the fault (naming the file) when it
// cannot be written.
bool WriteChangeTable(const std::filesystem::path& file, ChangesFormat format,
                      const std::vector<ChangeRow>& rows, std::string* fault);

}  // namespace zecli
