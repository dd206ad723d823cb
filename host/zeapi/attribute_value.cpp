// Reading and writing attribute values in their file form.
#include "attribute_value.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "textnum32.h"
#include "zelist.h"

namespace zemodel {

namespace {

// Empty views point at "" rather than nowhere, so that callers may copy
// them with memcpy-based functions.
std::string_view TextMember(const Value& value, Value::Facet facet) {
  const char* const name = facet == Value::Facet::Units ? "units" : "currency";
  if (value.type == Type::Measure) {
    const std::string_view text = value.FacetText(facet);
    return text.data() ? text : "";
  }
  const Value* member = value.Find(name);
  if (!member || !member->IsString()) return "";
  return member->Text();
}

// Whole numbers within the exact range of a double are held as integers,
// so the file reads 1500 rather than 1500.0.
// A number set to the value it holds keeps its text ("1.50" stays "1.50").
bool WholeAsInteger(double number) {
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53
  return number == std::trunc(number) && std::fabs(number) < kExactLimit &&
         !(number == 0 && std::signbit(number));
}

bool SameNumber(const Value& held, double number) {
  return held.IsNumber() && held.Number() == number &&
         std::signbit(held.Number()) == std::signbit(number);
}

void SetNumber(ValueStore& store, Value& value, double number) {
  if (value.type == Type::Measure) {
    if (SameNumber(value.MeasureNumber(), number)) return;
    Value held;
    if (WholeAsInteger(number)) {
      held.type = Type::Integer;
      held.integer = static_cast<std::int64_t>(number);
    } else {
      held.type = Type::Float;
      held.real = number;
    }
    store.SetMeasureNumber(value, held);
    return;
  }
  if (SameNumber(value, number)) return;
  if (WholeAsInteger(number)) {
    store.SetInteger(value, static_cast<std::int64_t>(number));
  } else {
    store.SetFloat(value, number);
  }
}

bool WholeNumber(std::string_view text, double* number) {
  return convert_todouble(std::string(text).c_str(), number) == 0;
}

// Units handed back in their list-text form: callers take an attribute's
// text form ("10, \"FEET \"") apart and give the rest back as the units.
// Units that are exactly the quoted list item of one text are that text,
// so that "FEET " or "A,B" come back as they were read. Other units are
// taken as they are.
// The view is of `units` or of `room`.
std::string_view PlainUnits(std::string_view units, std::string& room) {
  if (units.size() < 2 || units.front() != '"') return units;
  std::vector<std::string> items = list_split(units);
  if (items.size() != 1 || list_join(items) != units) return units;
  room = std::move(items.front());
  return room;
}

template <typename T>
std::string ToChars(T number) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, result.ptr);
}

// The members of an object that hold a number object's number and units:
// the last of each name, as Value::Find finds them, in one pass; null where
// there is none.
struct NumberMembers {
  Value* number = nullptr;
  Value* units = nullptr;
};

NumberMembers MembersOf(const Value& object) {
  NumberMembers found;
  for (std::size_t i = object.size; i-- > 0;) {
    Value& member = object[i];
    const std::string_view key = member.Key();
    if (!found.number && key == "value") {
      found.number = &member;
    } else if (!found.units && key == "units") {
      found.units = &member;
    }
  }
  return found;
}

}  // namespace

bool NumberAndUnits(const Value& value, double* number, std::string_view* units) {
  if (value.IsNumber()) {
    *number = value.Number();
    *units = "";
    return true;
  }
  if (value.type == Type::Measure) {
    *number = value.MeasureNumber().Number();
    *units = TextMember(value, Value::Facet::Units);
    return true;
  }
  if (!value.IsObject()) return false;
  const NumberMembers members = MembersOf(value);
  if (!members.number || !members.number->IsNumber()) return false;
  *number = members.number->Number();
  *units = members.units && members.units->IsString() ? members.units->Text() : "";
  return true;
}

bool HoldsNumber(const Value& value) {
  if (value.IsNumber() || value.type == Type::Measure) return true;
  const Value* number = value.Find("value");
  return number && number->IsNumber();
}

double NumberOf(const Value& value) {
  if (value.IsNumber()) return value.Number();
  if (value.type == Type::Measure) return value.MeasureNumber().Number();
  if (!HoldsNumber(value)) return 0;
  return value.Find("value")->Number();
}

std::string_view UnitsOf(const Value& value) { return TextMember(value, Value::Facet::Units); }
std::string_view CurrencyOf(const Value& value) {
  return TextMember(value, Value::Facet::Currency);
}

std::string NumberText(const Value& number) {
  switch (number.type) {
    case Type::Unsigned:
      return ToChars(number.whole);
    case Type::Integer:
      return ToChars(number.integer);
    case Type::Float:
      return NumberText(number.real);
    case Type::Measure:
      return NumberText(number.MeasureNumber());
    default:
      return HoldsNumber(number) ? NumberText(*number.Find("value")) : std::string();
  }
}

std::string NumberText(double number) {
  char text[kShortestNumberRoom];
  return std::string(text, text_number_shortest(number, text));
}

bool ReadNumber(const Value& value, double* number, std::string_view* units) {
  if (NumberAndUnits(value, number, units)) return true;
  if (!value.IsString() || !WholeNumber(value.Text(), number)) return false;
  *units = "";
  return true;
}

std::string TextForm(const Value& value) {
  if (HoldsNumber(value)) {
    const std::string_view units = UnitsOf(value);
    const std::string number = NumberText(value);
    return units.empty() ? number : list_join({number, std::string(units)});
  }
  if (value.IsString()) return std::string(value.Text());
  if (!value.IsArray()) return {};
  std::vector<std::string> items;
  items.reserve(value.size);
  for (const Value* item : value) {
    items.push_back(item->IsString() ? std::string(item->Text()) : std::string());
  }
  return list_join(items);
}

bool StoreNumber(ValueStore& store, Value& value, double number, std::string_view givenUnits) {
  if (!std::isfinite(number)) return false;  // JSON has no infinities or NaN
  std::string room;
  const std::string_view units = PlainUnits(givenUnits, room);
  if (value.type == Type::Measure) {
    if (units.empty() || value.FacetText(Value::Facet::Units) == units ||
        store.SetMeasureFacet(value, Value::Facet::Units, units, false)) {
      SetNumber(store, value, number);
      return true;
    }
    store.Expand(value);  // units beyond what the compact form holds
  }
  if (value.IsObject()) {
    const NumberMembers members = MembersOf(value);
    if (members.number && members.number->IsNumber()) {
      SetNumber(store, *members.number, number);
      if (!units.empty()) {
        store.SetString(members.units ? *members.units : store.Append(value, "units"), units);
      }
      return true;
    }
  }
  if (units.empty()) {
    SetNumber(store, value, number);
    return true;
  }
  store.SetEmpty(value, Type::Object);
  SetNumber(store, store.Append(value, "value"), number);
  store.SetString(store.Append(value, "units"), units);
  return true;
}

bool StoreText(ValueStore& store, Value& value, std::string_view text) {
  double number = 0;
  const std::size_t lineBreak = text.find('\n');
  if (lineBreak != std::string_view::npos && text.find('\n', lineBreak + 1) == text.npos &&
      WholeNumber(TrimBlanks(text.substr(0, lineBreak)), &number)) {
    // "<number>\n<units>": the number and its units
    return StoreNumber(store, value, number, TrimBlanks(text.substr(lineBreak + 1)));
  }
  if (HoldsNumber(value) && WholeNumber(text, &number)) {
    return StoreNumber(store, value, number, {});
  }
  store.SetString(value, text);
  return true;
}

void StoreList(ValueStore& store, Value& value, const std::vector<std::string>& items) {
  store.SetEmpty(value, Type::Array);
  for (const std::string& item : items) store.SetString(store.Append(value, {}), item);
}

bool StoreCurrency(ValueStore& store, Value& value, std::string_view currency) {
  if (!HoldsNumber(value)) return false;
  if (value.type == Type::Measure) {
    if (value.FacetText(Value::Facet::Currency) == currency &&
        (!currency.empty() || !value.FacetOf(Value::Facet::Currency))) {
      return true;
    }
    if (store.SetMeasureFacet(value, Value::Facet::Currency, currency, currency.empty())) {
      return true;
    }
    store.Expand(value);
  }
  if (value.IsObject()) {
    if (currency.empty()) {
      for (std::size_t i = value.size; i-- > 0;) {
        if (value[i].Key() == "currency") store.Remove(value, i);
      }
    } else {
      store.SetString(store.Member(value, "currency"), currency);
    }
    return true;
  }
  if (currency.empty()) return true;
  const Value number = value;
  store.SetEmpty(value, Type::Object);
  store.SetCopy(store.Append(value, "value"), number);
  store.SetString(store.Append(value, "currency"), currency);
  return true;
}

}  // namespace zemodel
