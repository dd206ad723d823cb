// The class of a rules key: costs by their names' beginnings (or whole
// names), labour hours likewise, in any letter case; every other key is
// neither.
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "key_class.h"

namespace {

using zescale::KeyClass;

TEST(ClassifyKey, CostsAndLabourByTheirNamesInAnyCase) {
  const std::pair<std::string_view, KeyClass> cases[] = {
      {"CpTotalCost", KeyClass::kCost},
      {"cptotalcostitem2", KeyClass::kCost},
      {"CPMATERIALCOST", KeyClass::kCost},
      {"CpAdditionMaterialCost", KeyClass::kCost},
      {"CpAdditionMaterialCostX", KeyClass::kOther},  // a whole name only
      {"Equipment Cost 2", KeyClass::kCost},
      {"equipment cost", KeyClass::kCost},
      {"CpLaborHoursItem1", KeyClass::kLabour},
      {"Setting labor hours", KeyClass::kLabour},
      {"SETTING LABOR HOURS 3", KeyClass::kLabour},
      {"CpAdditionLaborHours", KeyClass::kLabour},
      {"CpAdditionLaborHoursX", KeyClass::kOther},
      {"CpLiquidFlowRate", KeyClass::kOther},
      {"CpTotal", KeyClass::kOther},
      {"Cp", KeyClass::kOther},
      {"C", KeyClass::kOther},
      {"", KeyClass::kOther},
      {"Setting", KeyClass::kOther},
      {"Equipment", KeyClass::kOther},
      {"XCpTotalCost", KeyClass::kOther},
  };
  for (const auto& [key, group] : cases) {
    EXPECT_EQ(zescale::ClassifyKey(key), group) << key;
  }
}

}  // namespace
