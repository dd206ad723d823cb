// The scaling law: the power formula with its special cases, the rounding
// to significant figures, and the pipe diameter clamp.
#include <gtest/gtest.h>

#include <cmath>

#include "rules/scaling_law.h"
#include "support/test_support.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace {

class ScalingLawTest : public ::testing::Test {
 protected:
  zetest::ScopedWorkDir dir;
  zetest::CapturedMessages messages;
  CzeScale ctx{"P", "S", "none.ini", "", "report.txt", 0, nullptr};
};

TEST_F(ScalingLawTest, WorkedExamplesGiveTheirResults) {
  struct Case {
    double value;
    double factor;
    double exponent;
    int figures;
    double expected;
  };
  const Case cases[] = {
      {100, 2, 0.6, 3, 152},    {100, 2, -0.6, 3, 66.0},     {100, 0.5, 0.6, 3, 66.0},
      {100, 2, 0.5504, 3, 146}, {10, 8, 1.0 / 3.0, 3, 20.0}, {10, -8, 1.0 / 3.0, 3, -20.0},
      {100, 0, -0.6, 3, 0},     {100, 0, 0, 3, 100},         {100, 1, 0.6, 3, 100},
      {100, 0, 0.6, 3, 0},      {100, -3, 0, 3, 100},        {1234.5, 1, 0.6, 0, 1234.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " x " << c.factor << "^" << c.exponent);
    EXPECT_EQ(ctx.ScaleEquation(c.value, c.exponent, c.figures, c.factor), c.expected);
  }
}

TEST_F(ScalingLawTest, UnroundedResultShowsTheApproximateConstant) {
  const double result = ctx.ScaleEquation(10, 1.0, 0, 2);
  EXPECT_GT(result, 20);
  EXPECT_NEAR(result - 20, 3.58e-11, 0.01e-11);
}

TEST_F(ScalingLawTest, PowerSpecialCasesFollowTheirOrder) {
  struct Case {
    double factor;
    double exponent;
    double expected;
  };
  const Case cases[] = {
      {0, 0, 1},   {-5, 0, 1},           {0, -2, 0},          {0, 3, 0},      {1, -0.6, 1},
      {1, 123, 1}, {-27, 1.0 / 3.0, -3}, {-1, 1.0 / 3.0, -1}, {4, -0.5, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.factor << "^" << c.exponent);
    EXPECT_NEAR(zescale::ScalePower(c.factor, c.exponent), c.expected, 1e-9);
  }
  // Only the exponent 1.0 / 3.0 itself takes the path of the cube root.
  EXPECT_TRUE(std::isnan(zescale::ScalePower(-8, -1.0 / 3.0)));
  EXPECT_TRUE(std::isnan(zescale::ScalePower(-8, 0.33)));
  // A factor of 1 is exact, not the formula's approximation.
  EXPECT_EQ(zescale::ScalePower(1, 0.6), 1.0);
}

TEST_F(ScalingLawTest, CheckNewValueHoldsTheSpanOfTheStandardSizes) {
  struct Case {
    const char* units;
    double value;
    double expected;
  };
  const Case cases[] = {
      {"I-P", 100, 72},       {"i-p", 0.2, 0.5},      {"I-p", 10, 10},    {"I-P", 72, 72},
      {"I-P", 0.5, 0.5},      {"METRIC", 2000, 1800}, {"METRIC", 10, 15}, {"", 100, 100},
      {"METRIC", 1800, 1800}, {"METRIC", 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.units << " " << c.value);
    text_copy(ctx.m_szUnits, c.units);
    double value = c.value;
    ctx.CheckNewValue(&value);
    EXPECT_EQ(value, c.expected);
  }
  double nan = std::nan("");
  ctx.CheckNewValue(&nan);
  EXPECT_TRUE(std::isnan(nan));
}

}  // namespace
