#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "paths.h"
#include "stream_factors.h"
#include "values.h"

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
  const std::string factor = ShownNumber(*inputs.factor);
  if (*inputs.factor == 1) return "relocated (factor " + factor + ")";
  return "scaled by factor " + factor;
}

std::string Shown(const std::filesystem::path& path, const JobInputs& inputs) {
  return ShownPath(path, inputs.startFolder);
}

void Line(std::ostream& out, const char* label, const std::string& value) {
  char padded[32];
  std::snprintf(padded, sizeof padded, "  %-20s", label);
  out << padded << value << '\n';
}

struct AreaCounts {
  std::string name;
  int components = 0;
  int notReached = 0;
  int scaled = 0;
  int relocated = 0;
  int held = 0;
  int deleted = 0;
};

std::string Amount(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string Padded(const std::string& text, std::size_t width, bool right = false) {
  if (text.size() >= width) return text;
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

// The visited areas in project order, with their counts.
std::vector<AreaCounts> CountByArea(const JobInputs& inputs, const JobOutcome& outcome) {
  std::vector<AreaCounts> areas;
  const auto factorOf = FactorOf(inputs);
  const View found = inputs.before.Find("areas");
  for (std::size_t i = 0; found.IsArray() && i < found.Size(); ++i) {
    const View area = found[i];
    if (!area.Find("name").IsString()) continue;
    AreaCounts counts;
    counts.name = TextOf(area.Find("name"));
    if (!factorOf(counts.name)) continue;
    const View components = area.Find("components");
    if (components.IsArray()) counts.components = static_cast<int>(components.Size());
    areas.push_back(counts);
  }
  // The rows of an area name count for the first area of that name.
  std::set<std::string> counted;
  for (auto& counts : areas) {
    const auto found = outcome.changes.byArea.find(counts.name);
    if (found == outcome.changes.byArea.end() || !counted.insert(counts.name).second) continue;
    counts.notReached = found->second.notReached;
    counts.scaled = found->second.scaled;
    counts.relocated = found->second.relocated;
    counts.held = found->second.held;
    counts.deleted = found->second.deleted;
  }
  return areas;
}

void PrintAreaTable(std::ostream& out, const JobInputs& inputs, const JobOutcome& outcome) {
  auto areas = CountByArea(inputs, outcome);
  if (areas.empty()) return;
  AreaCounts total{"project"};
  std::size_t width = 7;
  for (const auto& area : areas) {
    width = std::max(width, area.name.size());
    total.components += area.components;
    total.notReached += area.notReached;
    total.scaled += area.scaled;
    total.relocated += area.relocated;
    total.held += area.held;
    total.deleted += area.deleted;
  }
  // A relocation has a column of its own, shown when there is something in it.
  const bool relocation = total.relocated > 0;
  const auto row = [&](const std::string& name, const std::string& components,
                       const std::string& notReached, const std::string& scaled,
                       const std::string& relocated, const std::string& held,
                       const std::string& deleted) {
    out << "  " << Padded(name, width) << "  " << Padded(components, 10, true) << "  "
        << Padded(notReached, 11, true) << "  " << Padded(scaled, 6, true) << "  ";
    if (relocation) out << Padded(relocated, 9, true) << "  ";
    out << Padded(held, 4, true) << "  " << Padded(deleted, 7, true) << '\n';
  };
  out << "By area:\n";
  row("area", "components", "not reached", "scaled", "relocated", "held", "deleted");
  areas.push_back(total);
  for (const auto& area : areas) {
    row(area.name, std::to_string(area.components), std::to_string(area.notReached),
        std::to_string(area.scaled), std::to_string(area.relocated), std::to_string(area.held),
        std::to_string(area.deleted));
  }

  // Cost totals by area, attribute and currency, in the order first met.
  using Total = ChangeTally::Total;
  std::vector<Total> totals = outcome.changes.totals;
  if (totals.empty()) return;
  std::stable_sort(totals.begin(), totals.end(), [](const Total& a, const Total& b) {
    return a.area != "project" && b.area == "project";
  });
  std::size_t nameWidth = 0;
  for (const auto& total : totals)
    nameWidth = std::max(nameWidth, total.attribute.size() + 1 + total.currency.size());
  out << "Costs before and after:\n";
  for (const auto& total : totals) {
    out << "  " << Padded(total.area, width) << "  "
        << Padded(total.attribute + " " + total.currency, nameWidth) << "  "
        << Padded(Amount(total.before), 14, true) << "  " << Padded(Amount(total.after), 14, true)
        << '\n';
  }
}

void PrintNotReached(std::ostream& out, const JobOutcome& outcome) {
  bool any = false;
  for (const auto& row : outcome.changes.notReached) {
    if (!any) out << "Not reached by any rules section (left unscaled):\n";
    any = true;
    out << "  " << row.area << ": " << row.object << " (" << row.note << ")\n";
  }
}

void PrintHeld(std::ostream& out, const JobOutcome& outcome) {
  bool any = false;
  for (const auto& row : outcome.changes.held) {
    if (!any) out << "Limits kept (from the change table):\n";
    any = true;
    const bool min = row.status == ChangeStatus::HeldMin;
    out << "  " << row.object << " " << row.attribute << ": the law gave "
        << ShownNumber(row.lawValue.value_or(0))
        << (min ? ", below the minimum " : ", above the maximum ")
        << ShownNumber(row.limit.value_or(0)) << "; " << row.newValue << " kept ("
        << StatusName(row.status) << ")\n";
  }
}

}  // namespace

void PrintSummary(std::ostream& out, const Options& options, const JobInputs& inputs,
                  const JobOutcome& outcome) {
  const std::string name = inputs.projectName.empty()
                               ? inputs.projectFile.string()
                               : inputs.projectName + " / " + inputs.scenarioName;
  out << name << ": " << What(inputs) << (options.dryRun ? " (dry run)" : "") << '\n';
  Line(out, "rules:", Shown(inputs.rulesFile, inputs));
  Line(out, "areas visited:", std::to_string(outcome.visits.areas));
  Line(out, "components visited:", std::to_string(outcome.visits.components));
  if (!inputs.cardAttributes.empty() || !inputs.areaCardAttributes.empty()) {
    Line(out, "cards scaled:",
         std::to_string(outcome.cards.cards) + " in " + std::to_string(outcome.cards.lists) +
             (outcome.cards.lists == 1 ? " list" : " lists"));
  }
  Line(out, "error lines:", std::to_string(outcome.errorLines));
  const std::string streams = StreamFactorsLine(outcome.visits.streamAreas);
  if (!streams.empty()) out << "  " << streams << '\n';
  const std::string off = options.noReport ? " (empty: --no-report)" : "";
  Line(out, "report:", Shown(inputs.reportFile, inputs) + off);
  Line(out, "error report:", Shown(outcome.errorFile, inputs) + off);
  Line(out, "change table:", Shown(inputs.changesFile, inputs));
  Line(out, "run record:", Shown(inputs.jobFolder / "scale-run.json", inputs));
  Line(out, "project:",
       Shown(outcome.projectFile, inputs) +
           (outcome.saved ? " (saved)" : " (not saved: --dry-run)"));
  if (options.timings) {
    Line(out, "timings:",
         "load " + Seconds(outcome.loadSeconds) + ", scaling " + Seconds(outcome.scaleSeconds) +
             ", save " + Seconds(outcome.saveSeconds));
  }
  if (inputs.temporaryOutput) {
    out << "The dry run ran on a copy in " << inputs.jobFolder.string()
        << "/, where its reports are; " << Shown(inputs.projectFile.parent_path(), inputs)
        << " is left as it was.\n";
  }
  PrintAreaTable(out, inputs, outcome);
  if (options.verbose) PrintNotReached(out, outcome);
  if (!options.showErrors) return;
  if (options.noReport) {
    out << "No error report (--no-report).\n";
  } else if (outcome.heldValues.empty()) {
    out << "No values held at their limits.\n";
    return;
  } else {
    out << "Values held at their limits:\n";
    for (std::size_t i = 0; i < outcome.heldValues.size(); ++i) {
      out << "  " << i + 1 << ". " << outcome.heldValues[i] << '\n';
    }
  }
  PrintHeld(out, outcome);
}

}  // namespace zecli
