// The scaling law: new value = old value x factor^exponent, optionally
// rounded to significant figures, and the pipe diameter clamp.
#include "rules/scaling_law.h"

#include <cmath>

#include "context/report_line.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace zescale {

namespace {
// ln 10 to ten significant digits. Results across the estimating
// application are computed with this very constant, so it must not be
// replaced by the exact value.
constexpr double kLn10 = 2.302585093;
constexpr double kOneThird = 1.0 / 3.0;
}  // namespace

double ScalePower(double factor, double exponent) {
  // A cube root is the one power a negative factor has; it is taken of the
  // absolute value and negated at the end.
  const bool negativeCubeRoot = exponent == kOneThird && factor < 0;
  if (negativeCubeRoot) factor = std::fabs(factor);
  if (exponent == 0) return 1;
  if (factor == 0) return 0;  // also for a negative exponent: no infinity
  if (factor == 1) return negativeCubeRoot ? -1 : 1;
  const bool negativeExponent = exponent < 0;
  if (negativeExponent) exponent = std::fabs(exponent);
  double result = std::exp(kLn10 * exponent * std::log10(factor));
  if (negativeExponent) result = 1 / result;
  return negativeCubeRoot ? -result : result;
}

double ScaleByPower(double value, double power, int figures) {
  double result = value * power;
  if (figures == 0) return result;
  compiler_round_to_sigfig(result, figures, &result);
  return result;
}

}  // namespace zescale

double CzeScale::ScaleEquation(double value, double exponent, int figures, double factor) {
  return zescale::ScaleByPower(value, zescale::ScalePower(factor, exponent), figures);
}

void CzeScale::CheckNewValue(double* value) {
  if (value == nullptr) return;
  const bool inch = zescale::UnitsAreIP(*this);
  const double low = inch ? 0.5 : 15;
  const double high = inch ? 72 : 1800;
  if (*value > high) {
    *value = high;
  } else if (*value < low) {
    *value = low;
  }
}
