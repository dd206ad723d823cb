// A C++17 program built against the package, from a build tree or an
// install: the law of the module through its one exported class, and a job
// of the job library on the plant folder it is given.
#include <ze_scale/ze_scale.h>

#include <cstdio>
#include <filesystem>

#include "job/job.h"

static_assert(__cplusplus >= 201703L && __cplusplus < 202002L,
              "the consumer is built as C++17, as the compiler's default");

namespace {

bool ModuleScales() {
  CzeScale scale("P", "S", "no-such-rules", "", "consumer.rep", 0, nullptr);
  const double scaled = scale.ScaleEquation(100, 0.6, 3, 2);
  std::remove("consumer.rep");
  std::remove("scaleError.rep");
  if (scale.IsValid() != 0 || scaled != 152) {
    std::fprintf(stderr, "unexpected: valid %d, scaled %g\n", scale.IsValid(), scaled);
    return false;
  }
  return true;
}

bool JobRuns(const std::filesystem::path& plant) {
  zejob::Description job;
  job.project = plant;
  job.rules = plant / "rules.txt";
  job.factor = 1.5;
  job.output = "plant-x1.5";
  const zejob::Result result = zejob::Run(job);
  for (const zejob::Fault& fault : result.faults) {
    std::fprintf(stderr, "%s\n", zejob::FaultLine(fault).c_str());
  }
  if (result.status != 0 || result.projectTotals.empty() || !result.paths.saved ||
      !std::filesystem::exists(result.paths.changes)) {
    std::fprintf(stderr, "the job ended with status %d\n", result.status);
    return false;
  }
  const zejob::ProjectTotal& total = result.projectTotals.front();
  if (!(total.after > total.before)) {
    std::fprintf(stderr, "%s went from %g to %g\n", total.attribute.c_str(), total.before,
                 total.after);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: consumer PLANT_FOLDER\n");
    return 2;
  }
  return ModuleScales() && JobRuns(argv[1]) ? 0 : 1;
}
