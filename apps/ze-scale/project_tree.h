// The project file as a JSON tree, for the rules check and the change
// table, read straight from the file (no copy of its text is kept beside
// the project model).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "project_walk.h"

namespace zecli {

// The tree of a file the project model has accepted, as nlohmann's own
// parser would make it; none when the file cannot be read.
std::optional<Json> ReadProjectTree(const std::filesystem::path& file);
// The same from a JSON text (the model's own).
std::optional<Json> ParseProjectTree(const std::string& text);

}  // namespace zecli
