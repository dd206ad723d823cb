// The benchmarks' plant generator (plant.cpp).
#pragma once

#include <filesystem>
#include <string>

// The project.json text, indented by 2 (the layout the model saves), of a
// plant of `count` components made from the plant in `prototypeFolder`.
std::string GeneratePlant(const std::filesystem::path& prototypeFolder, long count);
