// measure32: units of measure.
//
// Conversions go through udunits2 behind an alias table of the estimating
// names (SF, CF, GPM, LB/H, PSIG, DEG F, HOURS, currencies ...). Names are
// found without regard to letter case; converters are cached per pair of
// names. Not thread-safe.
#pragma once

#include <cstddef>

// Converts *in from units `from` into units `to` and stores it in *out
// (in and out may be the same variable). Equal names, or an empty `from`,
// give the value unchanged, result nonzero. Units that cannot be converted
// into each other (unknown, or of another kind) leave *out equal to *in,
// put the reason into `message` and give 0. `reserved` is not read; `mode`
// is kept for callers ("b").
//
// HPMOTOR and KWMOTOR are motor ratings: the value is converted
// (1 hp = 745.699872 W) and raised to the next standard rating of the
// target system (NEMA horsepower ratings, IEC 60072 kilowatt ratings);
// beyond the largest rating it is converted only.
int units_adjust(const char* from, const char* to, const double* in, double* out, char* message,
                 std::size_t messageSize, const char* reserved, const char* mode);
template <std::size_t N>
int units_adjust(const char* from, const char* to, const double* in, double* out,
                 char (&message)[N], const char* reserved, const char* mode) {
  return units_adjust(from, to, in, out, message, N, reserved, mode);
}

// Wire sizes between "AWG" (gauges 20 to 4/0, then kcmil 250 to 1000) and
// "MM2WG" (IEC 60228 sizes in mm2): the smallest size of the target system
// whose cross-section is not below that of `size`. A size it does not know
// comes back unchanged (result 0), so no wire size is ever erased.
int units_factor_ver2_lookup_WireSizes(const char* from, const char* to, const char* size,
                                       char* out, std::size_t outSize);
template <std::size_t N>
int units_factor_ver2_lookup_WireSizes(const char* from, const char* to, const char* size,
                                       char (&out)[N]) {
  return units_factor_ver2_lookup_WireSizes(from, to, size, out, N);
}
