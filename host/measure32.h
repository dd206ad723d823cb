// measure32: units of measure.
//
// Conversions go through udunits2 behind an alias table of the estimating
// names (SF, CF, GPM, LB/H, PSIG, DEG F, HOURS, currencies ...; the table is
// measure32/unit_aliases.txt, built into the library). Names are found
// without regard to letter case and blanks around them; a name the table
// does not hold goes to udunits2 as it is written ("kPa", "lbf/in^2").
// The unit system is read on first use and converters are cached per pair
// of names, for the 4096 pairs used most recently. Not thread-safe.
#pragma once

#include <cstddef>

// Converts *in from units `from` into units `to` and stores it in *out
// (in and out may be the same variable). Equal names, or an empty `from`,
// give the value unchanged, result nonzero. Units that cannot be converted
// into each other (unknown, or of another kind, or an empty `to` with a
// non-empty `from`) leave *out equal to *in, put the reason into `message`
// ("cannot convert FEET to KG: units of different kinds") and give 0; on
// success `message` is emptied. `message` is cut to messageSize (it may be
// null). Without `in` or `out` the result is 0. `reserved` is not read;
// `mode` is kept for callers ("b").
//
// Temperatures are readings (212 DEG F is 100 DEG C). A gauge pressure
// (PSIG, KPAG, BARG, ...) is the absolute pressure less one standard
// atmosphere: 0 PSIG is 14.6959488 PSIA, 101.325 kPa. Each currency (USD,
// EUR, ...) is a kind of its own: no exchange rate is known here, so two
// different currencies do not convert.
//
// HPMOTOR and KWMOTOR are motor ratings: the value is converted
// (1 hp = 745.699872 W) and raised to the next standard rating of the
// target system (NEMA horsepower ratings from 1/20 to 10000 hp, IEC 60072
// kilowatt ratings from 0.06 to 1000 kW); beyond the largest rating it is
// converted only. The rating is applied when the target is HPMOTOR or
// KWMOTOR, whatever power unit the source is; into plain power units (HP,
// KW, W ...) a motor rating is converted only. The 2 % rule: a converted
// power at most 2 % above a rating takes that rating rather than the next
// one, so that the customary equivalents map onto each other as a motor
// catalogue does (7.5 kW is 10.06 hp and gives 10 hp; 1.1 kW gives 1.5 hp);
// a power that is not positive is converted only.
int units_adjust(const char* from, const char* to, const double* in, double* out, char* message,
                 std::size_t messageSize, const char* reserved, const char* mode);
template <std::size_t N>
int units_adjust(const char* from, const char* to, const double* in, double* out,
                 char (&message)[N], const char* reserved, const char* mode) {
  return units_adjust(from, to, in, out, message, N, reserved, mode);
}

// Reads the unit system now rather than on first use. A host may call it on
// a thread of its own while it does other work, before its first other call
// here: a call that comes while it reads waits for it.
void units_read_system();

// Nonzero when `a` and `b` are two spellings of one unit ("V", "VOLTS" and
// "volt"; "FT" and "FEET"), so that a value in one is the same value in the
// other. Names equal without regard to case always are, as units_adjust
// takes them. A unit and a multiple of it ("KV" and "V") are not, nor are a
// motor rating and its power unit ("HPMOTOR" and "HP"), an empty name, or an
// unknown name and another. Answered from the converter cache of
// units_adjust.
int units_same(const char* a, const char* b);

// How many pairs of unit names the converter cache holds now (at most 4096,
// however many names a long-running host has met).
std::size_t units_cached_pairs();
// The bytes they take (names, reasons, bookkeeping), at most
// units_cache_byte_bound() however long the names a host has met.
std::size_t units_cached_bytes();
std::size_t units_cache_byte_bound();

// Wire sizes between "AWG" (gauges 20 to 4/0, then kcmil 250, 300, 350,
// 400, 500, 600, 700, 750, 800, 900, 1000, 1250, 1500, 1750 and 2000: the
// sizes of the electrical code's conductor table) and "MM2WG" (IEC 60228
// sizes in mm2, 0.5 to 2500): the smallest size of the target system
// whose cross-section is not below that of `size`. A size it does not know
// comes back unchanged (result 0), so no wire size is ever erased.
//
// The system names are matched without regard to case. AWG sizes are read
// as "12", "#12", "12 AWG", "4/0" (also "0000"), "250", "250 kcmil" or
// "250 MCM"; metric sizes as "2.5" or "2.5 mm2". The answer is written as
// the sizes are listed ("4/0", "250", "2.5"), result 1. Gauges have
// d = 0.127 mm x 92^((36 - n) / 39); 1 kcmil is 0.506707 mm2. A size
// beyond the largest of the target system, or an unknown system, comes
// back unchanged with result 0; so does an answer cut to fit outSize.
// `size` and `out` may be the same buffer.
int units_factor_ver2_lookup_WireSizes(const char* from, const char* to, const char* size,
                                       char* out, std::size_t outSize);
template <std::size_t N>
int units_factor_ver2_lookup_WireSizes(const char* from, const char* to, const char* size,
                                       char (&out)[N]) {
  return units_factor_ver2_lookup_WireSizes(from, to, size, out, N);
}
