#include "measure32/unit_names.h"

namespace measure32_detail {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char to_upper_ascii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string alias_key(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  bool pendingBlank = false;
  for (char c : trim_blanks(name)) {
    if (is_blank(c)) {
      pendingBlank = true;
      continue;
    }
    if (pendingBlank) key.push_back(' ');
    pendingBlank = false;
    key.push_back(to_upper_ascii(c));
  }
  return key;
}

}  // namespace measure32_detail
