#include "measure32/unit_alias_table.h"

#include <unordered_set>

#include "measure32/unit_names.h"

namespace measure32_detail {
namespace {

constexpr std::string_view kCurrencyExpression = "currency";

// One line of the table, or nothing when the line holds no alias.
bool parse_line(std::string_view line, UnitAlias& alias) {
  const std::string_view content = trim_blanks(line);
  if (content.empty() || content.front() == '#') return false;
  const std::size_t equals = content.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view expression = content.substr(equals + 1);
  expression = trim_blanks(expression.substr(0, expression.find('#')));
  alias.key = alias_key(content.substr(0, equals));
  alias.expression = std::string(expression);
  alias.currency = expression == kCurrencyExpression;
  return !alias.key.empty() && !alias.expression.empty();
}

}  // namespace

std::vector<UnitAlias> parse_unit_aliases(std::string_view text) {
  std::vector<UnitAlias> aliases;
  std::unordered_set<std::string> seen;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    UnitAlias alias;
    if (!parse_line(line, alias) || !seen.insert(alias.key).second) continue;
    aliases.push_back(std::move(alias));
  }
  return aliases;
}

}  // namespace measure32_detail
