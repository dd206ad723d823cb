// Reading and writing attribute values in their file form.
#include "attribute_value.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "textnum32.h"
#include "zelist.h"

namespace zemodel {

namespace {

const Json* Member(const Json& object, const char* name) {
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// Empty views point at "" rather than nowhere, so that callers may copy
// them with memcpy-based functions.
std::string_view TextMember(const Json& value, const char* name) {
  if (!value.is_object()) return "";
  const Json* member = Member(value, name);
  if (!member || !member->is_string()) return "";
  return member->get_ref<const std::string&>();
}

// Whole numbers within the exact range of a double are held as integers,
// so the file reads 1500 rather than 1500.0.
Json NumberJson(double number) {
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53
  if (number == std::trunc(number) && std::fabs(number) < kExactLimit &&
      !(number == 0 && std::signbit(number))) {
    return Json(static_cast<std::int64_t>(number));
  }
  return Json(number);
}

bool WholeNumber(std::string_view text, double* number) {
  return convert_todouble(std::string(text).c_str(), number) == 0;
}

template <typename T>
std::string ToChars(T number) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, result.ptr);
}

}  // namespace

bool HoldsNumber(const Json& value) {
  if (value.is_number()) return true;
  if (!value.is_object()) return false;
  const Json* number = Member(value, "value");
  return number && number->is_number();
}

double NumberOf(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (!HoldsNumber(value)) return 0;
  return Member(value, "value")->get<double>();
}

std::string_view UnitsOf(const Json& value) { return TextMember(value, "units"); }
std::string_view CurrencyOf(const Json& value) { return TextMember(value, "currency"); }

std::string NumberText(const Json& number) {
  if (number.is_number_unsigned()) return ToChars(number.get<std::uint64_t>());
  if (number.is_number_integer()) return ToChars(number.get<std::int64_t>());
  if (number.is_number_float()) return NumberText(number.get<double>());
  if (HoldsNumber(number)) return NumberText(*Member(number, "value"));
  return {};
}

std::string NumberText(double number) { return ToChars(number); }

bool ReadNumber(const Json& value, double* number, std::string_view* units) {
  if (HoldsNumber(value)) {
    *number = NumberOf(value);
    *units = UnitsOf(value);
    return true;
  }
  if (!value.is_string() || !WholeNumber(value.get_ref<const std::string&>(), number)) {
    return false;
  }
  *units = "";
  return true;
}

std::string TextForm(const Json& value) {
  if (HoldsNumber(value)) {
    const std::string_view units = UnitsOf(value);
    const std::string number = NumberText(value);
    return units.empty() ? number : list_join({number, std::string(units)});
  }
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_array()) return {};
  std::vector<std::string> items;
  items.reserve(value.size());
  for (const Json& item : value) items.push_back(item.is_string() ? item.get<std::string>() : "");
  return list_join(items);
}

bool StoreNumber(Json& value, double number, std::string_view units) {
  if (!std::isfinite(number)) return false;  // JSON has no infinities or NaN
  if (HoldsNumber(value) && value.is_object()) {
    value["value"] = NumberJson(number);
    if (!units.empty()) value["units"] = std::string(units);
    return true;
  }
  if (units.empty()) {
    value = NumberJson(number);
    return true;
  }
  Json object = Json::object();
  object["value"] = NumberJson(number);
  object["units"] = std::string(units);
  value = std::move(object);
  return true;
}

bool StoreText(Json& value, std::string_view text) {
  double number = 0;
  const std::size_t lineBreak = text.find('\n');
  if (lineBreak != std::string_view::npos && text.find('\n', lineBreak + 1) == text.npos &&
      WholeNumber(TrimBlanks(text.substr(0, lineBreak)), &number)) {
    // "<number>\n<units>": the number and its units
    return StoreNumber(value, number, TrimBlanks(text.substr(lineBreak + 1)));
  }
  if (HoldsNumber(value) && WholeNumber(text, &number)) return StoreNumber(value, number, {});
  value = std::string(text);
  return true;
}

void StoreList(Json& value, const std::vector<std::string>& items) {
  Json list = Json::array();
  for (const std::string& item : items) list.push_back(item);
  value = std::move(list);
}

bool StoreCurrency(Json& value, std::string_view currency) {
  if (!HoldsNumber(value)) return false;
  if (value.is_object()) {
    if (currency.empty()) {
      value.erase("currency");
    } else {
      value["currency"] = std::string(currency);
    }
    return true;
  }
  if (currency.empty()) return true;
  Json object = Json::object();
  object["value"] = value;
  object["currency"] = std::string(currency);
  value = std::move(object);
  return true;
}

}  // namespace zemodel
