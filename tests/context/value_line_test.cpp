// The value record of the report is what "\n||%s|%f|%f|%s\n" would make.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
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

TEST(ValueLine, ALongRecordIsCutAtACharacterAsFormatLineCutsIt) {
  zetest::ScaleJob job(R"({"areas": []})", "");
  const std::string units = std::string(6130, 'u') + "\xC3\xA9\xC3\xA9\xC3\xA9";
  zescale::FormatLine(job.ctx, "\n||%s|%f|%f|%s\n", "K", 1.0, 2.0, units.c_str());
  const std::string expected = job.ctx.m_szLine;
  zescale::FormatValueLine(job.ctx, "K", 1.0, 2.0, units);
  EXPECT_EQ(std::string(job.ctx.m_szLine), expected);
  EXPECT_LT(expected.size(), sizeof job.ctx.m_szLine);
}

}  // namespace
