// The range check of a scaled value against the template's limits.
#pragma once

namespace zescale {

// What the range check made of a value.
struct RangeCheck {
  bool crossed = false;  // beyond a limit: the check fails
  bool held = false;     // the limit (minimum) or the original (maximum) was kept
  bool maximum = false;  // the limit crossed is the maximum
  double limit = 0;      // the limit crossed
};

// A template's limits as numbers. A limit text that is not a number (once
// its trailing blanks are removed) is no limit.
struct Limits {
  bool hasMin = false;
  bool hasMax = false;
  double min = 0;
  double max = 0;
};
Limits ReadLimits(const char* minText, const char* maxText);

// Below the minimum the value is raised to it, unless the original was
// already below; above the maximum it falls back to the original value,
// unless that was already above.
RangeCheck CheckRange(const Limits& limits, double original, double* value);
// The same with the limits read from their texts.
RangeCheck CheckRange(const char* minText, const char* maxText, double original, double* value);

}  // namespace zescale
