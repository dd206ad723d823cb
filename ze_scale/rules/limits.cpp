// Template limits of an attribute and the range check of a scaled value.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "context/report_line.h"
#include "rules/limits.h"
#include "rules/rules_cache.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace {

// Digits beyond this make 10^n overflow anyway; counting stops here so that
// a long run of digits cannot overflow the count.
constexpr int kMaxDataLength = 400;

// The leading digits of a text as a whole number (leading blanks allowed);
// 0 for a text without them.
int LeadingNumber(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  int n = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (n < kMaxDataLength) n = n * 10 + (*text - '0');
  }
  return n;
}

// The largest whole number of `digits` digits, as text.
CzeString LargestOfLength(int digits) {
  char text[512];
  std::snprintf(text, sizeof text, "%.0f", std::pow(10.0, digits) - 1);
  return CzeString(text);
}

// A limit text as a number, when it is one once its trailing blanks are
// removed; an empty, blank or non-numeric text is no limit.
bool ReadLimit(const char* limit, double* number) {
  if (limit == nullptr || *limit == '\0') return false;
  char copy[128];
  text_copy(copy, limit);
  text_remove_trailing_blanks(copy);
  return convert_todouble(copy, number) == 0;
}

}  // namespace

namespace zescale {

CzeTemplate TemplateOf(CzeScale& ctx, const CzeValueObject& object) {
  // An area's template is the area template of its name, for the units set
  // of the project; every other object has its own.
  return object.ClassId() == kClassArea
             ? CzeTemplate(kClassAreaTemplate, object.ObjectName(), UnitsAreIP(ctx) ? 1 : 0, 0)
             : CzeTemplate(object, 0);
}

}  // namespace zescale

int CzeScale::GetTemplateInfo(CzeValueObject* object, const char* name, CzeString& maxText,
                              CzeString& minText, double* defaultValue, CzeString& units,
                              CzeString& displayName) {
  if (object == nullptr || name == nullptr) return 0;
  const CzeTemplate templ = zescale::TemplateOf(*this, *object);
  // The slot is looked up once for all of its items; the texts are views
  // into the project until they are kept.
  const CzeTemplateSlot slot = templ.GetSlot(name);
  std::string_view text;
  if (slot.GetItem("Display Name", text)) displayName = CzeString(std::string(text));
  if (slot.GetItem("Units", text)) units = CzeString(std::string(text));

  int result = 0;
  double number = 0;
  if (slot.GetItem("Default", text) && convert_todouble(std::string(text).c_str(), &number) == 0) {
    if (defaultValue != nullptr) *defaultValue = number;
    result = 1;
  }

  if (slot.GetItem("Max", text)) {
    maxText = CzeString(std::string(text));
  } else if (slot.GetItem("Data Length", text)) {
    maxText = LargestOfLength(LeadingNumber(std::string(text).c_str()));
  }
  if (slot.GetItem("Min", text)) minText = CzeString(std::string(text));
  return result;
}

namespace zescale {

Limits ReadLimits(const char* minText, const char* maxText) {
  Limits limits;
  limits.hasMin = ReadLimit(minText, &limits.min);
  limits.hasMax = ReadLimit(maxText, &limits.max);
  return limits;
}

RangeCheck CheckRange(const Limits& limits, double original, double* value) {
  RangeCheck check;
  if (value == nullptr) return check;
  if (limits.hasMin && *value < limits.min) {
    check = {true, original >= limits.min, false, limits.min};
    if (check.held) *value = limits.min;
    return check;
  }
  if (limits.hasMax && *value > limits.max) {
    check = {true, original <= limits.max, true, limits.max};
    if (check.held) *value = original;
  }
  return check;
}

RangeCheck CheckRange(const char* minText, const char* maxText, double original, double* value) {
  return CheckRange(ReadLimits(minText, maxText), original, value);
}

}  // namespace zescale

int CzeScale::InRange(const char* minText, const char* maxText, double original, double* value) {
  return zescale::CheckRange(minText, maxText, original, value).crossed ? 0 : 1;
}
