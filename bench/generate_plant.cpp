// Writes a generated plant (plant.h) and the prototype's projinfo:
//
//   generate_plant PROTOTYPE_FOLDER COMPONENTS OUT_FOLDER
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "plant.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: generate_plant PROTOTYPE_FOLDER COMPONENTS OUT_FOLDER\n";
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path prototype = argv[1];
  const fs::path out = argv[3];
  fs::create_directories(out);
  std::ofstream file(out / "project.json", std::ios::binary);
  file << GeneratePlant(prototype, std::strtol(argv[2], nullptr, 10));
  fs::copy_file(prototype / "projinfo", out / "projinfo", fs::copy_options::overwrite_existing);
  return file ? 0 : 1;
}
