// Reading and formatting numbers, independent of the process locale.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textnum32.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Enough significant digits to write any double's exact decimal value (the
// longest, the smallest subnormal, has 751).
constexpr int kExactDigits = 770;

__extension__ typedef unsigned __int128 Wide;  // GCC and Clang have it

// 10^n for n in [0, 38], the powers a 128-bit integer holds.
constexpr auto kWidePowers = [] {
  struct Table {
    Wide at[39];
  } table{};
  table.at[0] = 1;
  for (int n = 1; n < 39; ++n) table.at[n] = table.at[n - 1] * 10;
  return table;
}();

// 10^n for n in [0, 22], the powers of ten a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLastExactPower = 22;

int BitLength(Wide n) {
  const auto high = static_cast<std::uint64_t>(n >> 64);
  return high != 0 ? 128 - std::countl_zero(high)
                   : 64 - std::countl_zero(static_cast<std::uint64_t>(n));
}

// floor(m * 2^e * 10^k) as a whole number, and whether the part dropped is
// at least one half; false when the quotient and divisor would not fit in
// 128 bits.
bool ScaledFloor(std::uint64_t m, int e, int k, std::uint64_t* whole, bool* half) {
  if (k > 38 || k < -38) return false;
  // The usual values, a fraction of a power of two, without a 128-bit
  // division: m * 10^k / 2^s is a shift; m / (10^j * 2^s) is the shift and
  // then a 64-bit division, floor(floor(x / a) / b) being floor(x / ab).
  // With an even divisor 10^j the part dropped is at least one half
  // exactly when twice the second remainder is at least 10^j.
  if (e < 0 && k >= 0 && -e < 128 && BitLength(m) + BitLength(kWidePowers.at[k]) <= 127) {
    const int shift = -e;
    const Wide num = static_cast<Wide>(m) * kWidePowers.at[k];
    const Wide quotient = num >> shift;
    if (quotient >> 64 != 0) return false;
    *whole = static_cast<std::uint64_t>(quotient);
    *half = ((num >> (shift - 1)) & 1) != 0;
    return true;
  }
  if (e < 0 && k < 0 && -e < 64 && -k <= 19) {
    const auto power = static_cast<std::uint64_t>(kWidePowers.at[-k]);
    const std::uint64_t high = m >> -e;
    *whole = high / power;
    const std::uint64_t rest = high - *whole * power;
    *half = rest >= power - rest;
    return true;
  }
  Wide num = m;
  Wide den = 1;
  if (k >= 0) {
    if (BitLength(num) + BitLength(kWidePowers.at[k]) > 127) return false;
    num *= kWidePowers.at[k];
  } else {
    den = kWidePowers.at[-k];
  }
  if (e >= 0) {
    if (BitLength(num) + e > 127) return false;
    num <<= e;
  } else {
    if (BitLength(den) - e > 126) return false;  // 2 * rest must fit too
    den <<= -e;
  }
  const Wide quotient = num / den;
  if (quotient >> 64 != 0) return false;
  *whole = static_cast<std::uint64_t>(quotient);
  *half = 2 * (num - quotient * den) >= den;
  return true;
}

// compiler_round_to_sigfig for a positive normal double and at most 15
// figures, in integer arithmetic: |value| = m * 2^e exactly, scaled by the
// power of ten that leaves `figures` digits before the point, rounded half
// away from zero on the exact remainder; the rounded digits D and power k
// give D / 10^k, which one correctly rounded division or product makes
// into the nearest double, as reading the decimal text would. False (and
// nothing written) where the numbers do not fit: the text path decides.
bool RoundInIntegers(double value, int figures, double* out) {
  if (figures > 15) return false;  // the digits are below 2^53
  const auto bits = std::bit_cast<std::uint64_t>(std::fabs(value));
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0) return false;  // subnormal
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int e = biased - 1075;
  const int binary = biased - 1023;  // 2^binary <= |value| < 2^(binary + 1)
  // floor(binary * log10(2)): 10^decimal <= |value|, and |value| < 10^(decimal + 2).
  const int decimal = static_cast<int>(std::floor(binary * 0.30102999566398120));
  const std::uint64_t low = static_cast<std::uint64_t>(kWidePowers.at[figures - 1]);
  const std::uint64_t high = low * 10;
  int k = figures - 1 - decimal;
  std::uint64_t digits = 0;
  bool half = false;
  if (!ScaledFloor(m, e, k, &digits, &half)) return false;
  if (digits >= high) {  // |value| >= 10^(decimal + 1)
    --k;
    if (!ScaledFloor(m, e, k, &digits, &half)) return false;
  }
  if (digits < low || digits >= high) return false;
  if (half) ++digits;  // may make 10^figures: the same number as 1 and one more power
  if (k > kLastExactPower || k < -kLastExactPower) return false;
  const double whole = static_cast<double>(digits);  // exact: below 2^53
  const double rounded = k >= 0 ? whole / kExactPowers[k] : whole * kExactPowers[-k];
  *out = value < 0 ? -rounded : rounded;
  return true;
}

}  // namespace

int convert_todouble(const char* text, double* number) {
  if (text == nullptr || number == nullptr) return 1;
  std::string_view body = Trimmed(text);
  // from_chars takes no '+'; C notation allows one in front of the digits.
  if (body.size() > 1 && body.front() == '+' && body[1] != '-' && body[1] != '+') {
    body.remove_prefix(1);
  }
  if (body.empty()) return 1;
  // A finite number begins with a digit, a point or a minus: any other text
  // (a currency, a name) is refused before the parse.
  const char first = body.front();
  if (!((first >= '0' && first <= '9') || first == '.' || first == '-')) return 1;
  double value = 0;
  const char* end = body.data() + body.size();
  const auto [ptr, ec] = std::from_chars(body.data(), end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return 1;
  *number = value;
  return 0;
}

int compiler_round_to_sigfig(double value, int figures, double* out) {
  if (out == nullptr) return 1;
  *out = value;
  if (figures < 1 || figures >= kExactDigits || value == 0 || !std::isfinite(value)) return 1;
  if (RoundInIntegers(value, figures, out)) return 1;

  // The decimal value as "d.ddd...e±x". Only the digits kept and the first
  // one dropped count, and they are those of the exact expansion, unless a
  // carry of to_chars' own rounding reached them: then every digit between
  // was turned to 0. Any guard digit that is not 0 decides it: three (the
  // fewer, the cheaper to_chars) nearly always do, twenty when those are all
  // 0; the exact expansion (to_chars writes it whole when asked for this
  // many digits) is written only when neither does.
  char exact[kExactDigits + 32];
  std::to_chars_result written{};
  bool decided = false;
  for (const int guardDigits : {3, 20}) {
    written = std::to_chars(exact, exact + sizeof exact, std::fabs(value),
                            std::chars_format::scientific, figures - 1 + guardDigits);
    if (written.ec != std::errc()) return 1;
    const std::string_view guards(exact + 2 + figures, static_cast<std::size_t>(guardDigits - 1));
    if (guards.find_first_not_of('0') != std::string_view::npos) {
      decided = true;
      break;
    }
  }
  if (!decided) {
    written = std::to_chars(exact, exact + sizeof exact, std::fabs(value),
                            std::chars_format::scientific, kExactDigits);
    if (written.ec != std::errc()) return 1;
  }
  const std::string_view text(exact, static_cast<std::size_t>(written.ptr - exact));
  const std::size_t e = text.find('e');
  if (e == std::string_view::npos) return 1;

  std::string_view fraction = text.substr(2, e - 2);  // the digits after "d."
  // from_chars reads no '+', which to_chars writes in front of the exponent.
  const std::size_t exponent_at = text[e + 1] == '+' ? e + 2 : e + 1;
  int exponent = 0;
  std::from_chars(text.data() + exponent_at, text.data() + text.size(), exponent);

  // Keep `figures` digits; the first digit dropped decides, which makes a
  // halfway value of the exact expansion go away from zero.
  char digits[kExactDigits + 2];
  digits[0] = text[0];
  std::memcpy(digits + 1, fraction.data(), static_cast<std::size_t>(figures - 1));
  const bool up = fraction[static_cast<std::size_t>(figures - 1)] >= '5';
  int count = figures;
  if (up) {
    int i = count - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {  // 9.99 became 10.0: one more power of ten.
      digits[0] = '1';
      ++exponent;
    }
  }

  char rounded[kExactDigits + 32];
  char* p = rounded;
  if (value < 0) *p++ = '-';
  *p++ = digits[0];
  *p++ = '.';
  std::memcpy(p, digits + 1, static_cast<std::size_t>(count - 1));
  p += count - 1;
  *p++ = 'e';
  p = std::to_chars(p, rounded + sizeof rounded, exponent).ptr;
  double result = 0;
  const auto [ptr, ec] = std::from_chars(rounded, p, result);
  // A value rounded past the largest double keeps its value.
  if (ec != std::errc() || ptr != p || !std::isfinite(result)) return 1;
  *out = result;
  return 1;
}

int compiler_float_to_string(double value, char* text, std::size_t size) {
  if (text == nullptr || size == 0) return 0;
  if (std::isnan(value)) return text_copy(text, size, "nan");
  if (std::isinf(value)) return text_copy(text, size, value < 0 ? "-inf" : "inf");
  char fixed[kNumberTextRoom];
  std::string_view result(fixed, text_number_fixed(value, 6, fixed));
  // A negative value that shows as zero is written as zero.
  if (result == "-0.000000") result.remove_prefix(1);
  return text_copy(text, size, result);
}
