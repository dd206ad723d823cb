#include "summary.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "paths.h"

namespace zecli {

namespace {

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

std::string What(const JobInputs& inputs) {
  if (!inputs.factor) {
    return "scaled by area factors (" + std::to_string(inputs.areaFactors.size()) + " given)";
  }
  char factor[64];
  std::snprintf(factor, sizeof factor, "%g", *inputs.factor);
  if (*inputs.factor == 1) return std::string("relocated (factor ") + factor + ")";
  return std::string("scaled by factor ") + factor;
}

std::string Shown(const std::filesystem::path& path, const JobInputs& inputs) {
  return ShownPath(path, inputs.startFolder);
}

void Line(std::ostream& out, const char* label, const std::string& value) {
  char padded[32];
  std::snprintf(padded, sizeof padded, "  %-20s", label);
  out << padded << value << '\n';
}

}  // namespace

void PrintSummary(std::ostream& out, const Options& options, const JobInputs& inputs,
                  const JobOutcome& outcome) {
  const std::string name = inputs.projectName.empty()
                               ? inputs.projectFile.string()
                               : inputs.projectName + " / " + inputs.scenarioName;
  out << name << ": " << What(inputs) << (options.dryRun ? " (dry run)" : "") << '\n';
  Line(out, "areas visited:", std::to_string(outcome.visits.areas));
  Line(out, "components visited:", std::to_string(outcome.visits.components));
  Line(out, "error lines:", std::to_string(outcome.errorLines));
  const std::string off = options.noReport ? " (empty: --no-report)" : "";
  Line(out, "report:", Shown(inputs.reportFile, inputs) + off);
  Line(out, "error report:", Shown(outcome.errorFile, inputs) + off);
  Line(out, "project:",
       Shown(outcome.projectFile, inputs) +
           (outcome.saved ? " (saved)" : " (not saved: --dry-run)"));
  if (options.timings) {
    Line(out, "timings:",
         "load " + Seconds(outcome.loadSeconds) + ", scaling " + Seconds(outcome.scaleSeconds) +
             ", save " + Seconds(outcome.saveSeconds));
  }
  if (!options.showErrors) return;
  if (outcome.heldValues.empty()) {
    out << "No values held at their limits.\n";
    return;
  }
  out << "Values held at their limits:\n";
  for (std::size_t i = 0; i < outcome.heldValues.size(); ++i) {
    out << "  " << i + 1 << ". " << outcome.heldValues[i] << '\n';
  }
}

}  // namespace zecli
