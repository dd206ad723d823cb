// The value record of the report is what "\n||%s|%f|%f|%s\n" would make.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "context/report_line.h"
#include "support/scale_job.h"

namespace {

TEST(ValueLine, IsWhatPrintfWouldWrite) {
  zetest::ScaleJob job(R"({"areas": []})", "");
  const double kCases[] = {0.0,
                           -0.0,
                           1.5,
                           12000,
                           -3.25,
                           0.0000005,
                           0.0000015,
                           2.5e-7,
                           123456789.123456789,
                           1e300,
                           -1.7976931348623157e308,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const double value : kCases) {
    char expected[6144];
    std::snprintf(expected, sizeof expected, "\n||%s|%f|%f|%s\n", "CpX", value, value * 3, "FEET");
    zescale::FormatValueLine(job.ctx, "CpX", value, value * 3, "FEET");
    EXPECT_STREQ(job.ctx.m_szLine, expected) << value;
  }
}

// The numbers are written from their exact binary value: halfway cases
// (odd multiples of 2^-7 and below), their neighbours, subnormals and
// values on both sides of 2^53 read as printf reads them.
TEST(ValueLine, ExactValuesTiesAndAllMagnitudesAreWhatPrintfWouldWrite) {
  zetest::ScaleJob job(R"({"areas": []})", "");
  std::mt19937_64 random(8);
  const auto check = [&](double value) {
    char expected[6144];
    std::snprintf(expected, sizeof expected, "\n||%s|%f|%f|%s\n", "K", value, -value, "");
    zescale::FormatValueLine(job.ctx, "K", value, -value, "");
    ASSERT_STREQ(job.ctx.m_szLine, expected) << value;
  };
  for (const double value : {0.0078125, 0.0234375, 2.5e-7, 4.9e-324, 1e-300, 9007199254740991.0,
                             9007199254740992.0, 9007199254740993.0 * 2, 0.9999995, 1e15 + 0.5}) {
    check(value);
  }
  for (int i = 0; i < 20000; ++i) {
    const double tie = std::ldexp(static_cast<double>(random() % 1000000 * 2 + 1),
                                  -static_cast<int>(7 + random() % 30));
    check(tie);
    check(std::nextafter(tie, 0.0));
    check(std::nextafter(tie, 1e300));
    check(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 140) - 120));
  }
}

TEST(ValueLine, ALongRecordIsCutAtACharacterAsFormatLineCutsIt) {
  zetest::ScaleJob job(R"({"areas": []})", "");
  const std::string units = std::string(6130, 'u') + "\xC3\xA9\xC3\xA9\xC3\xA9";
  zescale::FormatLine(job.ctx, "\n||%s|%f|%f|%s\n", "K", 1.0, 2.0, units.c_str());
  const std::string expected = job.ctx.m_szLine;
  zescale::FormatValueLine(job.ctx, "K", 1.0, 2.0, units);
  EXPECT_EQ(std::string(job.ctx.m_szLine), expected);
  EXPECT_LT(expected.size(), sizeof job.ctx.m_szLine);
}

// The numbers of the error report's lines, "%10.2f": two decimals rounded
// from the exact value, padded to ten characters, longer numbers whole.
TEST(ValueLine, TwoDecimalNumbersAreWhatPrintfWouldWrite) {
  zetest::ScaleJob job(R"({"areas": []})", "");
  std::mt19937_64 random(9);
  const auto check = [&](double value) {
    char expected[6144];
    std::snprintf(expected, sizeof expected, "<%10.2f>", value);
    zescale::ComposedLine(job.ctx) << "<" << zescale::FixedTwo(value) << ">";
    ASSERT_STREQ(job.ctx.m_szLine, expected) << value;
  };
  for (const double value :
       {0.0, -0.0, 0.125, 0.375, -0.625, 0.005, 0.015, 2.675, 1234567.125, -123456.785,
        99999999.995, 1e15 + 0.5, 9007199254740993.0 * 2, 4.9e-324, -1e300,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    check(value);
  }
  for (int i = 0; i < 20000; ++i) {
    const double tie = std::ldexp(static_cast<double>(random() % 1000000 * 2 + 1),
                                  -static_cast<int>(3 + random() % 30));
    check(tie);
    check(-std::nextafter(tie, 0.0));
    check(std::nextafter(tie, 1e300));
    check(std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 100) - 80));
  }
}

// Keys that leave the numbers only a few characters, or none, before the
// end of the line buffer, from keys that leave room for any two numbers
// of 32 characters on.
TEST(ValueLine, NumbersNearTheEndOfTheLineAreCutAsFormatLineCutsThem) {
  zetest::ScaleJob job(R"({"areas": []})", "");
  constexpr std::size_t kSize = sizeof job.ctx.m_szLine;
  for (std::size_t length = kSize - 96; length < kSize + 2; ++length) {
    const std::string key(length, 'k');
    zescale::FormatLine(job.ctx, "\n||%s|%f|%f|%s\n", key.c_str(), -1234567890123.0625, 0.5, "M");
    const std::string expected = job.ctx.m_szLine;
    zescale::FormatValueLine(job.ctx, key, -1234567890123.0625, 0.5, "M");
    ASSERT_EQ(std::string(job.ctx.m_szLine), expected) << length;
  }
}

}  // namespace
