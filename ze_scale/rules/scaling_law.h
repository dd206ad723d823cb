// The power beneath the scaling law.
#pragma once

namespace zescale {

// factor^exponent as the scaling law computes it: the exponential of the
// exponent times the base-10 logarithm of the factor times 2.302585093, so
// results differ from an exact power in the last digits. Exactly 1 for an
// exponent of 0 or a factor of 1, 0 for a factor of 0 (any other exponent),
// and for the exponent 1.0 / 3.0 a negative factor gives the negative of the
// cube root of its absolute value. Other negative factors give NaN.
double ScalePower(double factor, double exponent);

// value x power, rounded to `figures` significant figures (0: not
// rounded): the scaling law once the power is known.
double ScaleByPower(double value, double power, int figures);

}  // namespace zescale
