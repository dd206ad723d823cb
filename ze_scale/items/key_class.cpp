#include "key_class.h"

#include "textnum32.h"

namespace zescale {

namespace {

struct KeyName {
  std::string_view name;
  bool prefix;  // any key that begins with the name, or the whole name only
  KeyClass group;
};

// In the order they are tried: every cost name before the labour names.
constexpr KeyName kKeyNames[] = {
    {"CpTotalCost", true, KeyClass::kCost},
    {"CpMaterialCost", true, KeyClass::kCost},
    {"CpAdditionMaterialCost", false, KeyClass::kCost},
    {"Equipment Cost", true, KeyClass::kCost},
    {"CpLaborHours", true, KeyClass::kLabour},
    {"Setting labor hours", true, KeyClass::kLabour},
    {"CpAdditionLaborHours", false, KeyClass::kLabour},
};

bool Matches(std::string_view key, const KeyName& name) {
  if (name.prefix) {
    return key.size() >= name.name.size() &&
           text_equal_nocase(key.substr(0, name.name.size()), name.name);
  }
  return text_equal_nocase(key, name.name);
}

// Whether a key could be one of the names above, by its first letters: the
// names begin with "Cp" and then T, M, A or L, or with E or S (in any case).
// Most keys of a project are passed over here.
bool MayMatch(std::string_view key) {
  if (key.empty()) return false;
  const auto lower = text_fold_case;
  if (key.size() >= 3 && lower(key[0]) == 'c' && lower(key[1]) == 'p') {
    const char third = lower(key[2]);
    return third == 't' || third == 'm' || third == 'a' || third == 'l';
  }
  return lower(key[0]) == 'e' || lower(key[0]) == 's';
}

}  // namespace

KeyClass ClassifyKey(std::string_view key) {
  if (!MayMatch(key)) return KeyClass::kOther;
  for (const KeyName& name : kKeyNames) {
    if (Matches(key, name)) return name.group;
  }
  return KeyClass::kOther;
}

}  // namespace zescale
