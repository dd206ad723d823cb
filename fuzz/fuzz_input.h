// Taking a fuzzer's input apart: parts split at a marker line, and small
// numbers taken off the front.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zefuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The parts of `text` between lines "----" (at most `count`; the last part
// takes the rest). Missing parts are empty.
inline std::vector<std::string> Parts(std::string_view text, std::size_t count) {
  std::vector<std::string> parts;
  constexpr std::string_view kMarker = "\n----\n";
  while (parts.size() + 1 < count) {
    const std::size_t at = text.find(kMarker);
    if (at == std::string_view::npos) break;
    parts.emplace_back(text.substr(0, at));
    text.remove_prefix(at + kMarker.size());
  }
  parts.emplace_back(text);
  parts.resize(count);
  return parts;
}

// A text without NUL bytes, as C strings reach the platform.
inline std::string CString(std::string_view text) {
  std::string copy(text);
  copy.erase(std::remove(copy.begin(), copy.end(), '\0'), copy.end());
  return copy;
}

}  // namespace zefuzz
