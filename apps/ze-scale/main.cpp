// ze-scale: opens a project, scales it with the job library and saves it.
// Exit status: 0 done, 1 the job could not run or be saved, 2 a wrong input,
// 3 findings of the rules check with --strict.
#include <csignal>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "check_command.h"
#include "job/job.h"
#include "list_areas.h"
#include "options.h"
#include "pgwin.h"
#include "summary.h"
#include "sweep_command.h"
#include "textnum32.h"

namespace {

// Once the job has written and closed everything, the model and what wrote
// the page are not freed: the process ends and the system takes their
// memory back at once, where freeing them value by value and row by row
// takes a good part of a second on a large plant. They stay reachable from
// here, so that leak checks do not count them.
struct LeftAtExit {
  std::shared_ptr<CzeProject> project;
  std::shared_ptr<void> workings;
};
LeftAtExit* g_leftAtExit = nullptr;

StatusMode ToStatusMode(zecli::ProgressWhen when) {
  switch (when) {
    case zecli::ProgressWhen::Always:
      return StatusMode::Always;
    case zecli::ProgressWhen::Never:
      return StatusMode::Never;
    case zecli::ProgressWhen::Auto:
      break;
  }
  return StatusMode::Auto;
}

void Error(const std::string& line) {
  std::cerr << "ze-scale: " << text_escape_controls(line) << '\n';
}

// What the job tells as it runs, on standard error (the stream factors
// line on standard output); -q keeps that line back, never a warning.
zejob::Sinks CommandSinks(const zecli::Options& options, const std::string& startFolder) {
  zejob::Sinks sinks;
  sinks.message = [](std::string_view message) { Error(std::string(message)); };
  sinks.finding = [startFolder](const zejob::Finding& finding) {
    Error("warning: " + zejob::FindingLine(finding, startFolder));
  };
  sinks.warning = [&options](const zejob::Fault& warning) {
    Error("warning: " + zecli::OptionLine(warning, options));
  };
  if (!options.quiet) sinks.note = [](std::string_view line) { std::cout << line << std::endl; };
  return sinks;
}

int RunScale(zecli::Options& options) {
  const std::string startFolder = std::filesystem::current_path().string();
  options.job.startFolder = startFolder;
  // The status window's progress line is the command's to choose.
  status_set_mode(ToStatusMode(options.progress));
  zejob::Result result = zejob::Run(options.job, CommandSinks(options, startFolder));
  g_leftAtExit = new LeftAtExit{std::move(result.project), std::move(result.workings)};
  if (result.status == 2 || result.status == 1) {
    // A wrong input is told with every fault found (each line of a rules
    // file that cannot be read); a job that could not run by its reason.
    if (result.faults.empty()) Error("the job could not run");
    for (const auto& fault : result.faults) {
      Error(zecli::OptionLine(fault, options));
      if (result.status == 1) break;
    }
    return result.status;
  }
  if (result.status == 3) {
    return zecli::PrintStrictFindings(std::cerr, "ze-scale", result.findings, startFolder);
  }
  if (!options.quiet) {
    // Names in the summary come from the project file.
    std::ostringstream summary;
    zecli::PrintSummary(summary, options, result);
    std::cout << text_escape_controls(summary.str(), true);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) makes the write that crosses it fail with
  // EFBIG, which the job reports and cleans up after, rather than kill the
  // program half way through a report or a save.
  std::signal(SIGXFSZ, SIG_IGN);
  using namespace zecli;
  if (argc > 1 && std::strcmp(argv[1], "check") == 0) {
    try {
      return RunCheckCommand(argc - 1, argv + 1);
    } catch (const std::exception& e) {
      std::cerr << "ze-scale check: " << text_escape_controls(e.what()) << '\n';
      return 1;
    }
  }
  if (argc > 1 && std::strcmp(argv[1], "sweep") == 0) {
    try {
      return RunSweepCommand(argc - 1, argv + 1);
    } catch (const std::exception& e) {
      std::cerr << "ze-scale sweep: " << text_escape_controls(e.what()) << '\n';
      return 1;
    }
  }
  Options options;
  if (const auto status = ParseOptions(argc, argv, options)) return *status;
  if (options.listAreas) return ListAreas(*options.listAreas);
  try {
    return RunScale(options);
  } catch (const std::exception& e) {
    Error(e.what());
    return 1;
  }
}
