// `ze-scale --list-areas PROJECT`: the area names as --area-factor takes them.
#pragma once

#include <string>

namespace zecli {

// Prints each area name of the project quoted (as a JSON string, so that
// blanks and control characters show) with its component count. Exit status
// 0, or 2 for a project that cannot be read.
int ListAreas(const std::string& project);

}  // namespace zecli
