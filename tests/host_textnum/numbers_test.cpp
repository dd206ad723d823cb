/*
 * Checks rounding to significant figures, reading a number from text, and writing one with fixed
 * decimals or in its shortest form. Tables hold the hand-picked edges; seeded random values are
 * compared with a reference built on printf, strtod or to_chars. The seeds are fixed, so a failing
 * value comes up again on the next run. Where the last bit or the sign of zero counts, bit
 * patterns are compared instead of values.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "textnum32.h"

namespace {

// figures counts significant digits, not decimals: 152.2 to 3 figures is 152.
struct RoundCase {
  double value;
  int figures;
  double expected;
};

// The exact binary value decides: 65.975 is stored just below the halfway
// point, 0.125 and 2.5 are exact halfway values and go away from zero.
// The last two have zeros after the first digit dropped for a while: a 5
// made by a carry, and a 5 that was there.
const RoundCase kRoundCases[] = {
    {152.2, 3, 152.0},       {65.975, 3, 66.0},
    {65.975, 4, 65.97},      {0.125, 2, 0.13},
    {-0.125, 2, -0.13},      {2.5, 1, 3.0},
    {-2.5, 1, -3.0},         {0.145, 2, 0.14},
    {0.135, 2, 0.14},        {1.005, 3, 1.0},
    {9.96, 2, 10.0},         {-9.96, 2, -10.0},
    {999.5, 3, 1000.0},      {123456789.0, 3, 1.23e8},
    {3.33333e-5, 2, 3.3e-5}, {15.1571656651, 3, 15.2},
    {1.0, 3, 1.0},           {0.1, 17, 0.1},
    {5e-324, 1, 5e-324},     {1.7976931348623157e308, 1, 1.7976931348623157e308},
    {1.2349999999, 3, 1.23}, {1.2350000001, 3, 1.24},
};

TEST(RoundToSigfig, RoundsTheExactDecimalValue) {
  for (const RoundCase& c : kRoundCases) {
    // No case expects -1, so a call that leaves out unwritten fails.
    double out = -1;
    EXPECT_EQ(compiler_round_to_sigfig(c.value, c.figures, &out), 1);
    // The comparison has no tolerance: the result must be the very double that the decimal literal
    // reads as.
    EXPECT_EQ(out, c.expected) << c.value << " to " << c.figures << " figures";
  }
}

// The rounding by the book: printf writes the exact decimal expansion (800
// digits hold any double's), the first digit dropped decides, away from
// zero, and strtod reads the rounded text back.
double RoundByText(double value, int figures) {
  static char exact[1200];
  std::snprintf(exact, sizeof exact, "%.800e", std::fabs(value));
  // exact reads "d.ddd...e+xx", so the point at index 1 is skipped. 65.975 to 4 figures gives the
  // digits "6597", and the first one dropped stands at exact[5].
  std::string digits = std::string(1, exact[0]) + std::string(exact + 2, figures - 1);
  int exponent = std::atoi(std::strchr(exact, 'e') + 1);
  // One digit is enough to decide, because the expansion is exact: a remainder of half or more
  // starts with 5 or above. For 65.975 to 4 figures it is 4, which leaves 65.97.
  if (exact[1 + figures] >= '5') {
    int i = figures - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    // The loop has turned trailing nines into zeros, and i is the digit that takes the carry.
    // 65.975 to 3 figures goes from "659" to "660", which is 66.0.
    if (i >= 0) {
      ++digits[i];
    } else {
      // All kept digits were nines. 9.96 to 2 figures goes from "99" to "00", then "100", then
      // "10" with the exponent raised by one, which is 10.
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    }
  }
  // With one figure nothing follows the point, as in "3.e0" for 2.5, which strtod reads as well.
  const std::string text = std::string(value < 0 ? "-" : "") + digits.substr(0, 1) + "." +
                           digits.substr(1) + "e" + std::to_string(exponent);
  const double result = std::strtod(text.c_str(), nullptr);
  // The largest double to one figure becomes 2e308, which strtod reads as infinity; the value is
  // then kept as it was, as the table above expects.
  return std::isfinite(result) ? result : value;
}

// Seeded values of every kind the scaling law makes (whole numbers, short
// decimals times powers, exact halves and their neighbours, values at
// powers of ten) and random bit patterns, compared bit for bit.
TEST(RoundToSigfig, AgreesWithTheDecimalExpansion) {
  std::mt19937_64 random(20261224);
  std::vector<std::pair<double, int>> cases;
  for (int i = 0; i < 4000; ++i) {
    // Gives 1 to 17 figures; 17 are enough to tell any two doubles apart.
    const int figures = 1 + static_cast<int>(random() % 17);
    const double shortDecimal =
        static_cast<double>(random() % 100000) / std::pow(10.0, static_cast<int>(random() % 8));
    const double power = std::pow(1.0 + static_cast<double>(random() % 40) / 10.0,
                                  static_cast<double>(random() % 2000) / 1000.0);
    // The whole part has at most seven digits and the cases use 1 to 7 figures, so the 5 can be
    // the first digit dropped, as in 1234567.5 to 7 figures.
    const double half = (static_cast<double>(random() % 2000000) + 0.5) *
                        std::pow(10.0, static_cast<int>(random() % 40) - 20);
    const double ten = std::pow(10.0, static_cast<int>(random() % 60) - 30);
    // nextafter moves to the neighbouring double: just off a half the direction of rounding can
    // change, and just below a power of ten a carry can run through all the nines.
    cases.insert(cases.end(), {{std::bit_cast<double>(random()), figures},
                               {shortDecimal * power, 3},
                               {-shortDecimal * power, figures},
                               {static_cast<double>(random() % 100000000), figures},
                               {half, 1 + figures % 7},
                               {std::nextafter(half, 0.0), 1 + figures % 7},
                               {std::nextafter(half, 1e300), 1 + figures % 7},
                               {ten, figures},
                               {std::nextafter(ten, 0.0), figures}});
  }
  for (const auto& [value, figures] : cases) {
    // RoundByText cannot take these: "inf" and "nan" have no exponent for strchr to find, and a
    // negative zero would lose its sign, since it is not below 0.
    if (!std::isfinite(value) || value == 0) continue;
    double out = 0;
    compiler_round_to_sigfig(value, figures, &out);
    const double expected = RoundByText(value, figures);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(out), std::bit_cast<std::uint64_t>(expected))
        << value << " to " << figures << " figures";
  }
}

TEST(RoundToSigfig, LeavesZeroInfinityNanAndBadCountsAlone) {
  const double inf = std::numeric_limits<double>::infinity();
  // The second column is the count of figures, held as a double only to share the array, and cast
  // back at the call.
  const double cases[][2] = {{0.0, 3}, {-0.0, 3}, {inf, 3}, {-inf, 3}, {152.2, 0}, {152.2, -1}};
  for (const auto& c : cases) {
    double out = -1;
    compiler_round_to_sigfig(c[0], static_cast<int>(c[1]), &out);
    EXPECT_EQ(out, c[0]);
    // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(out), std::signbit(c[0]));
  }
  double out = 0;
  compiler_round_to_sigfig(std::nan(""), 3, &out);
  // NaN is unequal even to itself, which keeps it out of the table above.
  EXPECT_TRUE(std::isnan(out));
}

TEST(ConvertToDouble, AcceptsOneFiniteNumberAndNothingElse) {
  struct Case {
    const char* text;
    bool accepted;
    double number;
  };
  // Blanks may surround the number, but nothing else may follow it. strtod would take "inf", "nan"
  // and "0x10", so these rows hold the function to stricter rules.
  const Case cases[] = {
      {"1e3", true, 1000},  {"  12.5\t", true, 12.5}, {"-0.45", true, -0.45},
      {"+7", true, 7},      {".5", true, 0.5},        {"5.", true, 5},
      {"1E-2", true, 0.01}, {"12abc", false, 0},      {"", false, 0},
      {" ", false, 0},      {"inf", false, 0},        {"-inf", false, 0},
      {"nan", false, 0},    {"1e400", false, 0},      {"0x10", false, 0},
      {"1,5", false, 0},    {"1 2", false, 0},        {"+-5", false, 0},
      {"e5", false, 0},     {"1e", false, 0},         {"_pipe_diameter_", false, 0},
      {"+.5", true, 0.5},   {"-.5", true, -0.5},      {"+inf", false, 0},
      {"USD", false, 0},    {"\xC3\xA9", false, 0},
  };
  for (const Case& c : cases) {
    // A refused text must leave number untouched, so -99 has to survive; the 0 in the refused rows
    // is not compared.
    double number = -99;
    const int result = convert_todouble(c.text, &number);
    // Here 0 means success, whereas the compiler_ functions in this file return 1 for it.
    EXPECT_EQ(result == 0, c.accepted) << '"' << c.text << '"';
    EXPECT_EQ(number, c.accepted ? c.number : -99) << '"' << c.text << '"';
  }
}

TEST(FloatToString, WritesSixDecimalsWithoutExponent) {
  const double inf = std::numeric_limits<double>::infinity();
  // -1e-9 rounds to zero and is written without a minus sign, where printf would write
  // "-0.000000".
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {12.5, "12.500000"},
      {0.0, "0.000000"},
      {-3.25, "-3.250000"},
      {1e-7, "0.000000"},
      {-1e-9, "0.000000"},
      {0.0000015, "0.000002"},
      {1e20, "100000000000000000000.000000"},
      {inf, "inf"},
      {-inf, "-inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& c : cases) {
    char text[512];
    EXPECT_EQ(compiler_float_to_string(c.value, text), 1);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(FloatToString, TheLargestDoubleFitsA512Buffer) {
  char text[512];
  EXPECT_EQ(compiler_float_to_string(-1.7976931348623157e308, text), 1);
  // A minus sign, 309 whole digits, and 7 for the point and six decimals make 317 characters.
  EXPECT_EQ(std::string(text).size(), 1 + 309 + 7u);
  EXPECT_EQ(std::string(text).substr(0, 6), "-17976");
}

TEST(FloatToString, CutsATextThatDoesNotFit) {
  // Eight bytes hold seven characters and the terminator, so "1234.500000" is cut to "1234.50" and
  // the result is 0.
  char text[8];
  EXPECT_EQ(compiler_float_to_string(1234.5, text), 0);
  EXPECT_STREQ(text, "1234.50");
}

}  // namespace

namespace {

// Values where number texts go wrong: halfway cases of two and six
// decimals, carries into the whole part, the edges of the 64-bit fast
// paths (2^53, 10^15), negative zero and tiny negatives, subnormals and the
// largest double.
std::vector<double> NumberTextCases() {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.005,
                                0.015,
                                0.125,
                                2.675,
                                0.0000005,
                                0.0000015,
                                1.0000005,
                                999999.9999995,
                                99.995,
                                -1e-9,
                                -0.004,
                                1e15,
                                1e15 + 1,
                                123456789012345678.0,
                                9007199254740991.0,
                                9007199254740992.0,
                                9007199254740993.0,
                                1e22,
                                1e300,
                                5e-324,
                                2.2250738585072014e-308,
                                std::numeric_limits<double>::max(),
                                1500,
                                1e6,
                                0.1,
                                1.0 / 3};
  std::mt19937_64 random(14);
  for (int i = 0; i < 2000; ++i) {
    // The cast comes before the subtraction, since random() is unsigned and would wrap below zero.
    // Exponents run from -40 to 39.
    const int exponent = static_cast<int>(random() % 80) - 40;
    const double mantissa = static_cast<double>(random() % 20000000) / 1000.0 - 10000.0;
    values.push_back(std::ldexp(mantissa, exponent));
    // Random bits reach every magnitude and can also give infinities and NaN, so callers must
    // expect these.
    values.push_back(std::bit_cast<double>(random()));
  }
  return values;
}

}  // namespace

// The number texts are the one home of "%.<n>f" and of the shortest
// round-trip text: each agrees with printf and to_chars to the byte.
TEST(NumberText, FixedIsPrintfsAndShortestIsToChars) {
  for (const double value : NumberTextCases()) {
    for (const int decimals : {0, 2, 3, 6}) {
      char expected[512];
      // The longest text here has 317 characters, the largest double with a sign and six decimals,
      // so nothing is cut.
      std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
      char text[kNumberTextRoom];
      const std::size_t length = text_number_fixed(value, decimals, text);
      // The text is built from the returned length, so the check does not depend on a terminator.
      ASSERT_EQ(std::string(text, length), expected) << value << " with " << decimals;
    }
    // Infinities and NaN are compared in the fixed form only.
    if (!std::isfinite(value)) continue;
    char expected[64];
    // to_chars writes no terminator; the pointer it returns marks the end of the text.
    const auto end = std::to_chars(expected, expected + sizeof expected, value).ptr;
    char text[kShortestNumberRoom];
    ASSERT_EQ(std::string(text, text_number_shortest(value, text)), std::string(expected, end))
        << value;
  }
}
