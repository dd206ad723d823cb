// The project model alone on a file: loaded (CzeProject::Open) and saved
// unchanged elsewhere (streamed, synced and renamed like every save), as
// the floor parses and writes it.
//
//   bench_roundtrip IN OUT
#include <iostream>
#include <string>

#include "zeapi.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: bench_roundtrip IN OUT\n";
    return 2;
  }
  std::string error;
  auto project = CzeProject::Open(argv[1], &error);
  if (!project) {
    std::cerr << error << '\n';
    return 1;
  }
  project->SetPath(argv[2]);
  if (!project->Save(&error)) {
    std::cerr << error << '\n';
    return 1;
  }
  return 0;
}
