#include "sweep_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "job/sweep.h"
#include "options.h"
#include "pgwin.h"
#include "summary.h"
#include "textnum32.h"

namespace zecli {

namespace {

void Error(const std::string& line) {
  std::cerr << "ze-scale sweep: " << text_escape_controls(line) << '\n';
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// The table the command prints: each factor's job, then each area's
// exponent with its fit and the first factor at which a value was held.
void PrintSweep(std::ostream& out, const zejob::SweepResult& result,
                const std::filesystem::path& startFolder) {
  const auto& runs = result.runs;
  out << result.projectName << " / " << result.scenarioName << ": swept over " << runs.size()
      << (runs.size() == 1 ? " factor" : " factors") << " from "
      << zejob::ShownNumber(runs.front().factor) << " to " << zejob::ShownNumber(runs.back().factor)
      << " (1 is the base), " << result.jobs << (result.jobs == 1 ? " job" : " jobs")
      << " at once\n";
  out << "  factor  status  error lines\n";
  for (const auto& run : runs) {
    out << "  " << Padded(zejob::ShownNumber(run.factor), 6) << "  ";
    if (run.status == 0) {
      out << "done    " << RightAligned(std::to_string(run.errorLines), 11) << '\n';
    } else {
      out << "failed  " << run.reason << '\n';
    }
  }
  std::size_t width = 4;
  for (const auto& curve : result.curves) width = std::max(width, curve.area.size());
  out << "Cost against factor (exponent: the least-squares slope of ln cost on ln factor):\n";
  out << "  " << Padded("area", width) << "  currency  exponent  fit R2  held from\n";
  for (const auto& curve : result.curves) {
    out << "  " << Padded(curve.area, width) << "  "
        << Padded(curve.currency.empty() ? "-" : curve.currency, 8) << "  "
        << RightAligned(curve.fit ? Fixed(curve.fit->exponent, 3) : "-", 8) << "  "
        << RightAligned(curve.fit ? Fixed(curve.fit->r2, 4) : "-", 6) << "  "
        << (curve.FirstHeld() ? zejob::ShownNumber(*curve.FirstHeld()) : "-") << '\n';
  }
  const std::string dir = zejob::ShownPath(result.output, startFolder);
  out << "  curve:    " << dir << "/curve.csv, " << dir << "/curve.svg\n";
  out << "  record:   " << dir << "/sweep.json\n";
}

// --jobs: a whole number above 0.
bool ReadJobs(const std::string& text, unsigned& jobs) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, jobs);
  return ec == std::errc() && ptr == end && jobs > 0;
}

}  // namespace

int RunSweepCommand(int argc, const char* const* argv) {
  SweepOptions command;
  if (const auto status = ParseSweepOptions(argc, argv, command)) return *status;
  const Options& options = command.options;
  const std::filesystem::path startFolder = std::filesystem::current_path();

  zejob::SweepDescription sweep;
  sweep.job = options.job;
  sweep.job.startFolder = startFolder;
  std::string fault;
  const auto factors = zejob::ReadFactors(command.factors, &fault);
  if (!factors) {
    Error("--factors " + fault);
    return 2;
  }
  sweep.factors = *factors;
  if (command.jobs && !ReadJobs(*command.jobs, sweep.jobs)) {
    Error("--jobs " + *command.jobs +
          ": the number of jobs at once must be a whole number above 0");
    return 2;
  }
  sweep.output = command.output;
  sweep.keep = command.keep;

  // The children's jobs would share the terminal: no progress line.
  status_set_mode(StatusMode::Never);
  zejob::SweepSinks sinks;
  std::size_t ended = 0;
  sinks.factorDone = [&](const zejob::FactorRun& run) {
    ++ended;
    for (const auto& message : run.messages)
      Error("x" + zejob::ShownNumber(run.factor) + ": " + message);
    if (run.status != 0) {
      Error("factor " + zejob::ShownNumber(run.factor) + " failed: " + run.reason);
    } else if (!options.quiet) {
      Error("factor " + zejob::ShownNumber(run.factor) + " done (" + std::to_string(ended) +
            " of " + std::to_string(sweep.factors.size()) + ")");
    }
  };
  const zejob::SweepResult result = zejob::Sweep(sweep, sinks);
  if (result.status == 3) {
    return zecli::PrintStrictFindings(std::cerr, "ze-scale sweep", result.findings, startFolder);
  }
  if (result.runs.empty() || result.status == 2) {
    if (result.faults.empty()) Error("the sweep could not run");
    for (const auto& fault : result.faults) {
      Error(OptionLine(fault, options));
      if (result.status != 2) break;
    }
    return result.status ? result.status : 1;
  }
  // -q keeps the table back, never a warning.
  for (const auto& finding : result.findings) {
    if (!finding.unreached) Error("warning: " + zejob::FindingLine(finding, startFolder));
  }
  for (const auto& warning : result.warnings) Error("warning: " + OptionLine(warning, options));
  for (const auto& fault : result.faults) Error(OptionLine(fault, options));
  if (!options.quiet) {
    std::ostringstream table;
    PrintSweep(table, result, startFolder);
    std::cout << text_escape_controls(table.str(), true);
  }
  return result.status;
}

}  // namespace zecli
