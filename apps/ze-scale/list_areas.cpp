#include "list_areas.h"

#include <iostream>

#include "inputs.h"

namespace zecli {

int ListAreas(const std::string& project) {
  JobInputs inputs;
  std::string fault;
  if (!LoadProjectFile(project, inputs, &fault)) {
    std::cerr << "ze-scale: " << fault << '\n';
    return 2;
  }
  const auto areas = inputs.before.find("areas");
  if (areas == inputs.before.end() || !areas->is_array() || areas->empty()) {
    std::cout << "no areas\n";
    return 0;
  }
  for (const auto& area : *areas) {
    const auto name = area.find("name");
    if (name == area.end() || !name->is_string()) continue;
    const auto components = area.find("components");
    const std::size_t count =
        components != area.end() && components->is_array() ? components->size() : 0;
    std::cout << name->dump(-1, ' ', false, Json::error_handler_t::replace) << "  " << count
              << (count == 1 ? " component" : " components") << '\n';
  }
  return 0;
}

}  // namespace zecli
