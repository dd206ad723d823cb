#include "context/report_line.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zescale {

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A text cut at `length` ends with a whole UTF-8 character: the start of a
// character whose bytes were cut off is removed with them.
void EndAtCharacter(char* text, std::size_t length) {
  std::size_t end = length;
  while (end > 0 && IsContinuation(text[end - 1])) --end;
  if (end == 0) return;
  const auto lead = static_cast<unsigned char>(text[end - 1]);
  const std::size_t bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length - (end - 1) < bytes) text[end - 1] = '\0';
}

constexpr double kTwo53 = 9007199254740992.0;

// "00" to "99", for writing two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void PutPair(char* p, std::uint32_t pair) { std::memcpy(p, kDigitPairs + 2 * pair, 2); }

// `value` (|value| below 2^53) with two or six decimals, as "%.2f" and "%f"
// write it, into `text` (at least kFixedRoom characters); gives its length.
// It is written from its exact binary value m * 2^e in integer arithmetic:
// m * 10^decimals (below 2^73) shifted right by -e, rounded to nearest with
// ties to even, as to_chars and printf round the exact value.
constexpr std::size_t kFixedRoom = 32;  // sign, 16 whole digits, point, 6 decimals
template <int kDecimals>
std::size_t SmallFixed(double value, char* text) {
  static_assert(kDecimals == 2 || kDecimals == 6);
  constexpr std::uint32_t unit = kDecimals == 2 ? 100u : 1000000u;
  // |value| = mantissa * 2^-shift, the mantissa a whole number below 2^53.
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased != 0) mantissa |= std::uint64_t{1} << 52;
  const int shift = biased != 0 ? 1075 - biased : 1074;  // >= 0, since |value| < 2^53
  std::uint64_t whole = 0;
  std::uint32_t fraction = 0;
  // Where the fraction's bits times `unit` fit in 64 bits, the whole part
  // is the mantissa's high bits and only the fraction is scaled and
  // rounded; `unit` is even, so the parity of the sum is that of the
  // fraction's units.
  constexpr int kUnitBits = kDecimals == 2 ? 7 : 20;  // unit < 2^kUnitBits
  if (shift >= 1 && shift <= 64 - kUnitBits) {
    whole = mantissa >> shift;
    const std::uint64_t low = (std::uint64_t{1} << shift) - 1;
    const std::uint64_t scaledFraction = (mantissa & low) * unit;
    std::uint64_t units = scaledFraction >> shift;
    const std::uint64_t rest = scaledFraction & low;
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (units & 1) != 0)) ++units;
    if (units == unit) {
      ++whole;
      units = 0;
    }
    fraction = static_cast<std::uint32_t>(units);
  } else {
    __extension__ typedef unsigned __int128 Wide;  // GCC and Clang have it
    const Wide scaled = static_cast<Wide>(mantissa) * unit;
    Wide units = 0;
    if (shift == 0) {  // a whole number from 2^52 on: nothing to round
      units = scaled;
    } else if (shift < 100) {  // beyond, scaled < 2^73 is below half of 2^shift: 0
      units = scaled >> shift;
      const Wide rest = scaled - (units << shift);
      const Wide half = static_cast<Wide>(1) << (shift - 1);
      if (rest > half || (rest == half && (units & 1) != 0)) ++units;
    }
    // Below 2^53 * 10^6 < 10^22: the whole part fits in 64 bits.
    if (units >> 64 == 0) {  // the common case, in 64-bit division
      const auto narrow = static_cast<std::uint64_t>(units);
      whole = narrow / unit;
      fraction = static_cast<std::uint32_t>(narrow % unit);
    } else {
      whole = static_cast<std::uint64_t>(units / unit);
      fraction = static_cast<std::uint32_t>(units % unit);
    }
  }
  // The whole part from its last digit back, two at a time.
  char digits[20];
  char* first = digits + sizeof digits;
  while (whole >= 100) {
    first -= 2;
    PutPair(first, static_cast<std::uint32_t>(whole % 100));
    whole /= 100;
  }
  if (whole >= 10) {
    first -= 2;
    PutPair(first, static_cast<std::uint32_t>(whole));
  } else {
    *--first = static_cast<char>('0' + whole);
  }
  char* p = text;
  if (std::signbit(value)) *p++ = '-';
  const auto wholeLength = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(p, first, wholeLength);
  p += wholeLength;
  *p++ = '.';
  if constexpr (kDecimals == 2) {
    PutPair(p, fraction);
  } else {
    PutPair(p, fraction / 10000);
    PutPair(p + 2, fraction / 100 % 100);
    PutPair(p + 4, fraction % 100);
  }
  p += kDecimals;
  return static_cast<std::size_t>(p - text);
}

}  // namespace

void FormatLine(CzeScale& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(ctx.m_szLine, sizeof ctx.m_szLine, format, args);
  va_end(args);
  if (written >= static_cast<int>(sizeof ctx.m_szLine)) {
    EndAtCharacter(ctx.m_szLine, sizeof ctx.m_szLine - 1);
  }
}

ComposedLine::ComposedLine(CzeScale& ctx) : m_line(ctx.m_szLine) {}

ComposedLine::~ComposedLine() {
  m_line[m_length] = '\0';
  if (m_cut) EndAtCharacter(m_line, m_length);
}

ComposedLine& ComposedLine::operator<<(std::string_view text) {
  const std::size_t n = std::min(text.size(), kRoom - m_length);
  std::memcpy(m_line + m_length, text.data(), n);
  m_length += n;
  m_cut = m_cut || n < text.size();
  return *this;
}

ComposedLine& ComposedLine::operator<<(long number) {
  char text[24];
  return *this << std::string_view(text,
                                   std::to_chars(text, text + sizeof text, number).ptr - text);
}

namespace {

// A number at or beyond 2^53, an infinity or NaN, with `decimals` decimals
// as printf writes it, into `text` (at least 400 characters).
std::size_t LargeFixed(double value, int decimals, char* text) {
  const auto result = std::to_chars(text, text + 400, value, std::chars_format::fixed, decimals);
  return static_cast<std::size_t>(result.ptr - text);
}

}  // namespace

ComposedLine& ComposedLine::PutFixed(double number) {
  if (!(std::fabs(number) < kTwo53)) {  // also infinities and NaN
    char text[400];
    return *this << std::string_view(text, LargeFixed(number, 6, text));
  }
  if (kRoom - m_length >= kFixedRoom) {  // straight into the line
    m_length += SmallFixed<6>(number, m_line + m_length);
    return *this;
  }
  char text[kFixedRoom];
  return *this << std::string_view(text, SmallFixed<6>(number, text));
}

ComposedLine& ComposedLine::PutFixedTwo(double number, int width) {
  char text[400];
  const std::size_t length =
      std::fabs(number) < kTwo53 ? SmallFixed<2>(number, text) : LargeFixed(number, 2, text);
  // Right-aligned in `width` characters, as printf pads it.
  for (auto pad = static_cast<std::size_t>(width); pad > length; --pad) *this << " ";
  return *this << std::string_view(text, length);
}

void FormatValueLine(CzeScale& ctx, std::string_view key, double oldValue, double newValue,
                     std::string_view units) {
  ComposedLine(ctx) << "\n||" << key << "|" << Fixed(oldValue) << "|" << Fixed(newValue) << "|"
                    << units << "\n";
}

void ReportWhole(CzeScale& ctx, std::string_view text) {
  // The pieces are joined again in the file, so a cut inside a character
  // does no harm here.
  constexpr std::size_t kPiece = sizeof ctx.m_szLine - 1;
  do {
    const std::size_t length = std::min(text.size(), kPiece);
    if (length > 0) std::memcpy(ctx.m_szLine, text.data(), length);
    ctx.m_szLine[length] = '\0';
    ctx.AddToReport(0);
    text.remove_prefix(length);
  } while (!text.empty());
}

}  // namespace zescale
