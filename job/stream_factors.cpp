#include "stream_factors.h"

#include <cstdio>

#include "values.h"

namespace zecli {

std::string StreamFactorsLine(const std::vector<AreaFactor>& streamAreas) {
  if (streamAreas.size() < 2) return "";
  std::vector<std::string> areas;
  double combined = 1;
  for (const AreaFactor& area : streamAreas) {
    const double factor = static_cast<double>(area.percent) / 100.0;
    combined *= factor;
    areas.push_back("\"" + area.name + "\" (" + ShownNumber(factor) + ")");
  }
  return "streams, raw materials and products are scaled once after each of " +
         ListedInText(areas) + ": their flows and rates change by " + ShownNumber(combined) +
         " in all";
}

}  // namespace zecli
