#include "values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "textnum32.h"

namespace zecli {

std::optional<double> ReadPositiveFactor(std::string_view text) {
  // convert_todouble accepts finite numbers only, so "nan" and "inf" fail.
  double value = 0;
  if (convert_todouble(std::string(text).c_str(), &value) != 0) return std::nullopt;
  if (!(value > 0)) return std::nullopt;
  return value;
}

bool IsFrequency(std::string_view text) { return text == "50" || text == "60"; }

std::string ShownNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

char* ExactNumber(double value, char* text) { return text + text_number_shortest(value, text); }

std::string ListedInText(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

std::string ExactNumber(double value) {
  char text[64];
  return std::string(text, ExactNumber(value, text));
}

}  // namespace zecli
