// The card limits record: a keyed data file of minimum and maximum values
// for card fields, by card kind and field, in two sets of units.
#include <cstring>

#include "cards/card_limits.h"
#include "context/report_line.h"
#include "keydata32.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace {

// The items of one set: minimum, maximum, a number and a text.
constexpr int kItemsPerSet = 4;
using LimitItems = char[kItemsPerSet][128];

const char* Shown(const char* text) { return text ? text : ""; }

// A limit item that is a number; false for an empty item (no limit) or one
// that is not a number.
bool ReadNumberItem(char* item, double* number) {
  text_remove_trailing_blanks(item);
  return item[0] != '\0' && convert_todouble(item, number) == 0;
}

}  // namespace

CCardLimits::CCardLimits(const char* path, const char* units)
    : m_bOpen(0), m_szPath(), m_szUnits(), m_szValue() {
  text_copy(m_szUnits, Shown(units));
  // A path cut to fit the record would name another file: such a path is
  // not opened at all.
  if (path != nullptr && std::strlen(path) < sizeof m_szPath) {
    text_copy(m_szPath, path);
    m_bOpen = _ze_ld_31(m_szPath) ? 1 : 0;
  }
  if (!m_bOpen) m_printf("File: %s cannot be opened", Shown(path));
}

CCardLimits::~CCardLimits() {
  // Only an open this record holds is closed: closing a path whose open
  // failed would take away an open that another holder made.
  if (m_bOpen && !_ze_ld_34(m_szPath)) m_printf("File: %s cannot be closed", m_szPath);
  m_bOpen = 0;
}

int CCardLimits::IsOpen() { return m_bOpen; }

namespace {

// The set of items of the key that the record's units choose; false when
// the file has no such section or key.
bool ReadLimitItems(CCardLimits& limits, const char* section, const char* key, LimitItems& items) {
  if (!limits.m_bOpen || section == nullptr || key == nullptr) return false;
  if (!_ze_ld_27(limits.m_szPath, section)) return false;
  if (!_ze_ld_10(limits.m_szPath, section, key, limits.m_szValue, "")) return false;
  for (auto& item : items) list_pop_first(limits.m_szValue, item);
  if (!text_equal_nocase(limits.m_szUnits, "I-P")) {
    for (auto& item : items) list_pop_first(limits.m_szValue, item);
  }
  return true;
}

}  // namespace

int CCardLimits::LookupNumber(const char* section, const char* key, double* number, char* text) {
  LimitItems items = {};
  if (!ReadLimitItems(*this, section, key, items)) return 0;
  if (text != nullptr) text_copy(text, sizeof items[3], items[3]);
  double found = 0;
  if (!ReadNumberItem(items[2], &found)) return 0;
  if (number != nullptr) *number = found;
  return 1;
}

int CCardLimits::CheckLimits(const char* section, const char* key, double oldValue,
                             double* newValue) {
  return zescale::CheckCardLimit(*this, section, key, oldValue, newValue).within ? 1 : 0;
}

namespace zescale {

CardLimitCheck CheckCardLimit(CCardLimits& limits, const char* section, const char* key,
                              double oldValue, double* newValue) {
  LimitItems items = {};
  CardLimitCheck check;
  if (newValue == nullptr || !ReadLimitItems(limits, section, key, items)) return check;
  double limit = 0;
  // Strict comparisons: a value equal to a limit is within it. A value that
  // was beyond the limit before scaling is left as it is.
  if (ReadNumberItem(items[0], &limit) && limit > *newValue) {
    if (oldValue >= limit) *newValue = limit;
    return {false, true, limit};
  }
  if (!ReadNumberItem(items[1], &limit) || !(limit < *newValue)) return check;
  if (oldValue <= limit) *newValue = limit;
  return {false, false, limit};
}

}  // namespace zescale
