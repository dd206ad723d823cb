#include "key_list.h"

namespace keydata {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool NeedsQuotes(std::string_view name) {
  if (name.empty()) return false;
  if (IsBlank(name.front()) || IsBlank(name.back())) return true;
  return name.find_first_of(",\"") != std::string_view::npos;
}

}  // namespace

std::string ListItem(std::string_view name) {
  if (!NeedsQuotes(name)) return std::string(name);
  std::string item = "\"";
  for (char c : name) {
    if (c == '"') item += '"';
    item += c;
  }
  item += '"';
  return item;
}

std::string KeyListText(const Section& section, std::size_t limit, const Key** left_out) {
  *left_out = nullptr;
  std::string text;
  for (const Key& key : section.Keys()) {
    const std::string item = ListItem(key.name);
    const std::size_t separator = text.empty() ? 0 : 2;
    // Stop at the first key that does not fit, so that the list stays a
    // beginning of the section in file order.
    if (text.size() + separator + item.size() > limit) {
      *left_out = &key;
      return text;
    }
    if (separator != 0) text += ", ";
    text += item;
  }
  return text;
}

}  // namespace keydata
