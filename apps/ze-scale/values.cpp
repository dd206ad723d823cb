#include "values.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "textnum32.h"

namespace zecli {

namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<double> ReadPositiveFactor(std::string_view text) {
  // convert_todouble accepts finite numbers only, so "nan" and "inf" fail.
  double value = 0;
  if (convert_todouble(std::string(text).c_str(), &value) != 0) return std::nullopt;
  if (!(value > 0)) return std::nullopt;
  return value;
}

std::optional<std::int32_t> ReadPercent(std::string_view text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value <= 0) return std::nullopt;
  return value;
}

bool IsFrequency(std::string_view text) { return text == "50" || text == "60"; }

std::optional<std::vector<std::string>> ReadVoltages(std::string_view text) {
  std::vector<std::string> voltages;
  if (Trim(text).empty()) return voltages;
  while (true) {
    const auto comma = text.find(',');
    const std::string item(Trim(text.substr(0, comma)));
    if (!ReadPositiveFactor(item)) return std::nullopt;
    voltages.push_back(item);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return voltages;
}

std::string ShownNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string ExactNumber(double value) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string();
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && text_compare_nocase(a, b) == 0;
}

}  // namespace zecli
