// The udunits2 unit system behind units_adjust, loaded on first use, and
// the converters found so far, one per pair of names as the caller wrote
// them (after trimming), so that a pair costs one hash lookup once known.
// Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "measure32/motor_ratings.h"

union cv_converter;  // udunits2 converter

namespace measure32_detail {

class UnitConversion {
 public:
  UnitConversion() = default;
  UnitConversion(const UnitConversion&) = delete;
  UnitConversion& operator=(const UnitConversion&) = delete;
  ~UnitConversion();

  // True when the two units convert into each other.
  bool ok() const { return converter_ != nullptr; }
  // Why they do not ("unknown unit FOO", "units of different kinds" ...).
  const std::string& reason() const { return reason_; }
  // The value in the target units, raised to a motor rating when the
  // target is one. Only for ok() conversions.
  double apply(double value) const;

 private:
  friend class UnitConversions;
  cv_converter* converter_ = nullptr;
  MotorRatings ratings_ = MotorRatings::kNone;
  std::string reason_;
};

class UnitConversions {
 public:
  // The one table of the process; the unit system is read on first use.
  static UnitConversions& instance();

  // The conversion of `from` into `to` (both trimmed and not empty).
  const UnitConversion& find(std::string_view from, std::string_view to);

  UnitConversions(const UnitConversions&) = delete;
  UnitConversions& operator=(const UnitConversions&) = delete;
  ~UnitConversions();

 private:
  struct System;
  UnitConversions();
  std::unique_ptr<UnitConversion> resolve(std::string_view from, std::string_view to) const;

  std::unique_ptr<System> system_;
  std::unordered_map<std::string, std::unique_ptr<UnitConversion>> cache_;
  std::string key_;  // reused for every lookup, so that a known pair allocates nothing
};

}  // namespace measure32_detail
