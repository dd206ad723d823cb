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
  const View areas = inputs.before.Find("areas");
  if (!areas.IsArray() || areas.Size() == 0) {
    std::cout << "no areas\n";
    return 0;
  }
  for (std::size_t i = 0; i < areas.Size(); ++i) {
    const View name = areas[i].Find("name");
    if (!name.IsString()) continue;
    const View components = areas[i].Find("components");
    const std::size_t count = components.IsArray() ? components.Size() : 0;
    std::cout << Json(std::string(name.Text())).dump(-1, ' ', false, Json::error_handler_t::replace)
              << "  " << count << (count == 1 ? " component" : " components") << '\n';
  }
  return 0;
}

}  // namespace zecli
