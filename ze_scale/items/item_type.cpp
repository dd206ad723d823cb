#include "item_type.h"

#include "keydata32.h"
#include "object_names.h"
#include "textnum32.h"
#include "zelist.h"

namespace zescale {

namespace {

// The text without the blanks, tabs and line ends at its end.
std::string_view TrimmedEnd(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                     text[end - 1] == '\n')) {
    --end;
  }
  return text.substr(0, end);
}

}  // namespace

ItemType ReadItemType(std::string_view objectName) {
  ItemType type;
  type.code.assign(TrimmedEnd(Characters(objectName, 0, kItemTypeLength)));
  for (char& c : type.code) {
    if (c == '+' || c == '-') c = ' ';
  }
  const std::string_view code = type.code;
  type.classPart.assign(TrimmedEnd(Characters(code, 4, 10)));
  switch (code.empty() ? '\0' : code[0]) {
    case 'C':
      type.lookupCode = "Cost Known";
      break;
    case 'D':
    case 'E':
      type.lookupCode = type.code;
      type.shortCode.assign(TrimmedEnd(Characters(code, 1, 3)));
      break;
    default:
      type.lookupCode = type.code;
      type.shortCode.assign(TrimmedEnd(Characters(code, 0, 4)));
      break;
  }
  return type;
}

bool SectionApplies(const char* rules, const char* candidate, const char* classPart) {
  char classes[6144];
  return rules == nullptr || !_ze_ld_10(rules, candidate, "Class", classes, "") ||
         list_is_sublist(classes, classPart);
}

std::optional<std::string> FindSection(const char* rules, const ItemType& type) {
  if (rules == nullptr) return std::nullopt;
  if (_ze_ld_27(rules, type.lookupCode.c_str())) return type.lookupCode;
  if (!_ze_ld_27(rules, type.shortCode.c_str())) return std::nullopt;
  const char* classPart = type.classPart.c_str();
  char candidates[6144];
  if (!_ze_ld_10(rules, type.shortCode.c_str(), "list", candidates, "")) {
    if (!SectionApplies(rules, type.shortCode.c_str(), classPart)) return std::nullopt;
    return type.shortCode;
  }
  // The short code's own section is a candidate only when its list names it.
  char candidate[128];
  while (candidates[0] != '\0' && list_pop_first(candidates, candidate)) {
    if (SectionApplies(rules, candidate, classPart)) return candidate;
  }
  return std::nullopt;
}

}  // namespace zescale
