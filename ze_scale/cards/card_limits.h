// What the card limits check found of one value: which limit it is beyond,
// for the decision the card rule tells.
#pragma once

#include "ze_scale.h"

namespace zescale {

struct CardLimitCheck {
  bool within = true;
  bool belowMinimum = false;  // else above the maximum, when not within
  double limit = 0;           // the limit the value is beyond
};

// CCardLimits::CheckLimits, telling which limit: *newValue is changed as
// CheckLimits changes it.
CardLimitCheck CheckCardLimit(CCardLimits& limits, const char* section, const char* key,
                              double oldValue, double* newValue);

}  // namespace zescale
