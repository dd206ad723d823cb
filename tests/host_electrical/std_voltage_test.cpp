// VLT_GetStdVoltage: the nearest standard voltage of the target location, by
// the standards' lists or the caller's list, within a factor of 2.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "VLT1.h"

namespace {

struct VoltageCase {
  const char* toHz;
  const char* list;  // list text of the voltage list; "" for none
  double voltage;
  const char* units;
  double expected;  // 0: none
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const VoltageCase kCases[] = {
    // ANSI C84.1 at 60 Hz
    {"60", "", 460, "V", 480},
    {"60", "", 440, "V", 480},
    {"60", "", 230, "V", 240},
    {"60", "", 4000, "V", 4160},
    {"60", "", 13000, "V", 13200},
    {"60", "", 110, "V", 120},
    {"60", "", 400, "", 347},
    {"60", "", 60, "V", 120},  // exactly a factor of 2 still counts
    {"60", "", 59, "V", 0},
    {"60", "", 3e6, "V", 0},
    // IEC 60038 at 50 Hz
    {"50", "", 460, "V", 400},
    {"50", "", 480, "V", 400},
    {"50", "", 240, "V", 230},
    {"50", "", 600, "V", 690},
    {"50", "", 4160, "V", 3300},
    {"50", "", 13800, "V", 11000},
    {"50", "", 69000, "V", 69000},
    {"50", "", 120, "V", 230},
    {"50", "", 110, "V", 0},
    {"50", "", 2e6, "V", 1.2e6},
    // other units of voltage, answered in the same units
    {"50", "", 4.16, "KV", 3.3},
    {"60", "", 0.46, "kV", 0.48},
    {"60", "", 460, "FEET", 0},
    // the voltage list overrides the standards, whatever the frequency
    {"60", "400, 230, 11000", 460, "V", 400},
    {"50", "400, 230, 11000", 6000, "V", 11000},
    {"60", "400, 230, 11000", 100, "V", 0},
    {"55", "415", 460, "V", 415},
    // items that are not positive numbers are passed over
    {"60", "abc, 0, -480, 415", 460, "V", 415},
    {"60", "abc", 460, "V", 480},
    // two standards equally near: the higher
    {"60", "100, 400", 200, "V", 400},
    // nothing to answer
    {"55", "", 460, "V", 0},
    {"", "", 460, "V", 0},
    {"60", "", 0, "V", 0},
    {"60", "", -480, "V", 0},
    {"60", "", kNaN, "V", 0},
    {"60", "", std::numeric_limits<double>::infinity(), "V", 0},
};

TEST(StdVoltage, NearestStandardVoltageByRatioWithinAFactorOfTwo) {
  for (const VoltageCase& c : kCases) {
    SCOPED_TRACE(std::string(c.toHz) + " Hz [" + c.list + "] " + std::to_string(c.voltage) + " " +
                 c.units);
    CStrList list;
    list.AppendList(c.list, 0);
    double standard = -1;
    const int result = VLT_GetStdVoltage("60", c.voltage, c.toHz, &standard, c.units, list);
    EXPECT_NEAR(standard, c.expected, 1e-9 * c.expected);
    EXPECT_EQ(result, c.expected != 0 ? 1 : 0);
  }
}

TEST(StdVoltage, TheSourceFrequencyDoesNotChangeTheAnswerAndAListIsReadAfresh) {
  double standard = 0;
  EXPECT_EQ(VLT_GetStdVoltage("50", 460, "60", &standard, "V", CStrList()), 1);
  EXPECT_EQ(standard, 480);
  EXPECT_EQ(VLT_GetStdVoltage("60", 460, "60", &standard, "V", CStrList()), 1);
  EXPECT_EQ(standard, 480);
  // A second list after a first one is its own list.
  CStrList first;
  first.AppendList("415", 0);
  CStrList second;
  second.AppendList("500", 0);
  EXPECT_EQ(VLT_GetStdVoltage("60", 460, "60", &standard, "V", first), 1);
  EXPECT_EQ(standard, 415);
  EXPECT_EQ(VLT_GetStdVoltage("60", 460, "60", &standard, "V", second), 1);
  EXPECT_EQ(standard, 500);
  EXPECT_EQ(VLT_GetStdVoltage("60", 460, "60", nullptr, "V", second), 0);
}

}  // namespace
