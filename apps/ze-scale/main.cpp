// ze-scale: opens a project, scales it with the module and saves it.
// Exit status: 0 done, 1 the job could not run or be saved, 2 a wrong input.
#include <exception>
#include <iostream>

#include "inputs.h"
#include "job.h"
#include "options.h"
#include "summary.h"

int main(int argc, char** argv) {
  using namespace zecli;
  Options options;
  if (const auto status = ParseOptions(argc, argv, options)) return *status;
  try {
    JobInputs inputs;
    std::string fault;
    if (!CheckInputs(options, inputs, &fault)) {
      std::cerr << "ze-scale: " << fault << '\n';
      return 2;
    }
    for (const auto& warning : inputs.warnings)
      std::cerr << "ze-scale: warning: " << warning << '\n';
    JobOutcome outcome;
    if (RunJob(options, inputs, outcome, &fault) != 0) {
      std::cerr << "ze-scale: " << fault << '\n';
      return 1;
    }
    PrintSummary(std::cout, options, inputs, outcome);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "ze-scale: " << e.what() << '\n';
    return 1;
  }
}
