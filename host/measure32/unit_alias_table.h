// The alias table of the estimating unit names (unit_aliases.txt, embedded
// into the library when it is built).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace measure32_detail {

struct UnitAlias {
  std::string key;         // the name as alias_key() spells it
  std::string expression;  // a udunits2 expression, or "currency"
  bool currency = false;   // a unit of its own kind, convertible only to itself
};

// The text of unit_aliases.txt as it was when the library was built.
std::string_view embedded_unit_alias_text();

// Reads alias lines "NAME = expression  # comment". Blank lines and lines
// beginning with '#' are skipped, and so is a line without '=' or with an
// empty name or expression (the alias file is tested to have none). A name
// given twice keeps its first expression.
std::vector<UnitAlias> parse_unit_aliases(std::string_view text);

}  // namespace measure32_detail
