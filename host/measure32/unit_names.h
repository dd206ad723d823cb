// Spelling of unit names: how a caller's name is trimmed and how it is keyed
// in the alias table.
#pragma once

#include <string>
#include <string_view>

namespace measure32_detail {

// `text` without the blanks, tabs and line ends around it.
std::string_view trim_blanks(std::string_view text);

// The alias table's key of a name: trimmed, ASCII letters in upper case and
// each run of blanks inside taken as one blank ("sq  ft" -> "SQ FT").
std::string alias_key(std::string_view name);

}  // namespace measure32_detail
