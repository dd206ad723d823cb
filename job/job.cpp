/*
 * Runs a job from its description and turns what it leaves into the Result a host shows. Run
 * locks, then CheckAndRun checks the inputs and RunChecked runs the job; TakeInputs fills the
 * result from the inputs, and TakeOutcome adds what the run gave. Check, CheckRules and ListAreas
 * go only as far as checking or loading. These four entry points hold JobMutex for the whole call.
 * A status of 1 means the job could not run or failed, 2 a wrong input, 3 findings that refuse.
 */
#include "job.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <set>

#include "changes.h"
#include "inputs.h"
#include "job_outputs.h"
#include "loaded_job.h"
#include "paths.h"
#include "rules_check.h"
#include "scale_job.h"
#include "suggest.h"
#include "values.h"

namespace zejob {

namespace {

namespace fs = std::filesystem;

// With no field or value and the form kText, FaultLine gives back the text alone.
Fault TextFault(std::string text) { return {"", "", std::move(text), FaultForm::kText, {}, false}; }

Decision ToDecision(const zecli::ChangeRow& row) {
  Decision decision;
  zecli::FillDecision(decision, row);
  return decision;
}

// Each finding is given the rules file here. Unreached ones are kept, so a caller that counts
// findings must filter them out itself.
std::vector<Finding> ToFindings(const zecli::JobInputs& inputs) {
  std::vector<Finding> findings;
  for (const auto& finding : inputs.findings) {
    findings.push_back({inputs.rulesFile, finding.line, finding.text, finding.unreached});
  }
  return findings;
}

// The visited areas in project order with their counts, "project" last.
std::vector<AreaRow> CountByArea(const zecli::JobInputs& inputs, const zecli::JobOutcome& outcome) {
  std::vector<AreaRow> areas;
  const auto factorOf = zecli::FactorOf(inputs);
  const zecli::View found = inputs.before.Find("areas");
  for (std::size_t i = 0; found.IsArray() && i < found.Size(); ++i) {
    const zecli::View area = found[i];
    if (!area.Find("name").IsString()) continue;
    AreaRow row;
    row.area = zecli::TextOf(area.Find("name"));
    if (!factorOf(row.area)) continue;
    const zecli::View components = area.Find("components");
    if (components.IsArray()) row.components = static_cast<int>(components.Size());
    areas.push_back(row);
  }
  // When no area is visited there is no "project" row either, rather than a row of zeros.
  if (areas.empty()) return areas;
  // The rows of an area name count for the first area of that name.
  std::set<std::string> counted;
  for (auto& row : areas) {
    const auto counts = outcome.changes.byArea.find(row.area);
    // Counts are kept by name, so areas sharing a name would each get them all. With two areas "A"
    // and 5 scaled rows, the first takes the 5, the second takes none, and the project row adds up
    // to 5 instead of 10.
    if (counts == outcome.changes.byArea.end() || !counted.insert(row.area).second) continue;
    row.notReached = counts->second.notReached;
    row.scaled = counts->second.scaled;
    row.relocated = counts->second.relocated;
    row.held = counts->second.held;
    row.deleted = counts->second.deleted;
  }
  // The sum of the rows above, so areas left out of the list do not count in it.
  AreaRow total;
  total.area = "project";
  for (const auto& row : areas) {
    total.components += row.components;
    total.notReached += row.notReached;
    total.scaled += row.scaled;
    total.relocated += row.relocated;
    total.held += row.held;
    total.deleted += row.deleted;
  }
  areas.push_back(total);
  return areas;
}

// Cost totals by area in the order first met, the project's last; in an
// area, costs in the order the totals show them.
std::vector<Total> Totals(const zecli::JobOutcome& outcome) {
  std::vector<Total> totals;
  std::vector<std::string> areas;
  for (const auto& total : outcome.changes.totals) {
    totals.push_back({total.area, total.attribute, total.currency, total.before, total.after});
    if (total.area != "project" && std::find(areas.begin(), areas.end(), total.area) == areas.end())
      areas.push_back(total.area);
  }
  // The project's place is one past the last area's. With B met first and then A, B is 0, A is 1
  // and "project" is 2, wherever its totals stood in the list.
  const auto place = [&](const std::string& area) {
    return area == "project" ? areas.size()
                             : static_cast<std::size_t>(
                                   std::find(areas.begin(), areas.end(), area) - areas.begin());
  };
  // Stable, so totals that CostBefore does not tell apart keep the order the outcome gave them.
  std::stable_sort(totals.begin(), totals.end(), [&](const Total& a, const Total& b) {
    const std::size_t x = place(a.area), y = place(b.area);
    if (x != y) return x < y;
    return zecli::CostBefore(a.attribute, a.currency, b.attribute, b.currency);
  });
  return totals;
}

// What the page and the workbook add to a result once written.
void TakeOutputs(const zecli::JobInputs& inputs, const zecli::JobOutcome& outcome, Result& result) {
  result.outputSeconds = outcome.outputSeconds;
  result.workings = outcome.workings;
  // A path is given only when its file was both asked for and written, so a host can open any path
  // it finds here.
  if (inputs.htmlFile && outcome.outputsWritten) result.paths.page = *inputs.htmlFile;
  if (inputs.xlsxFile && outcome.outputsWritten) result.paths.workbook = *inputs.xlsxFile;
}

// The held, unreached and project total rows are appended, so call this once on a result that has
// none yet. TakeInputs assigns instead, which is why the warnings are not doubled when CheckAndRun
// has called it before.
void TakeOutcome(const zecli::JobInputs& inputs, const zecli::JobOutcome& outcome, Result& result) {
  TakeInputs(inputs, result);
  result.warnings.insert(result.warnings.end(), outcome.warnings.begin(), outcome.warnings.end());
  result.areas = CountByArea(inputs, outcome);
  // The counts under the empty area name are taken as those of the streams.
  const auto streams = outcome.changes.byArea.find("");
  if (streams != outcome.changes.byArea.end()) result.streamsScaled = streams->second.scaled;
  result.totals = Totals(outcome);
  for (const auto& cost : outcome.projectCosts) {
    result.projectTotals.push_back({cost.attribute, cost.currency, cost.before, cost.after,
                                    cost.visitedBefore, cost.visitedAfter});
  }
  for (const auto& row : outcome.changes.held) result.held.push_back(ToDecision(row));
  for (const auto& row : outcome.changes.notReached) result.notReached.push_back(ToDecision(row));
  result.heldLines = outcome.heldValues;
  result.errorLines = outcome.errorLines;
  result.areasVisited = outcome.visits.areas;
  result.componentsVisited = outcome.visits.components;
  result.cardLists = outcome.cards.lists;
  result.cards = outcome.cards.cards;
  result.streamFactors = outcome.streamFactors;
  result.runRecord = outcome.runRecord;
  // These replace the paths that TakeInputs worked out from the job folder with the ones the run
  // reports.
  result.paths.project = outcome.projectFile;
  result.paths.errorReport = outcome.errorFile;
  result.paths.saved = outcome.saved;
  result.loadSeconds = outcome.loadSeconds;
  result.scaleSeconds = outcome.scaleSeconds;
  result.saveSeconds = outcome.saveSeconds;
  TakeOutputs(inputs, outcome, result);
}

void CheckAndRun(const Description& description, const Sinks& sinks, zecli::JobInputs& inputs,
                 Result& result) {
  std::vector<Fault> faults;
  if (sinks.progress) sinks.progress("load", 0);
  if (!zecli::CheckInputs(description, inputs, faults)) {
    // Taken on failure too, so the result shows the names and paths the checks got to.
    TakeInputs(inputs, result);
    result.status = inputs.faultStatus;
    result.faults = std::move(faults);
    return;
  }
  if (sinks.progress) sinks.progress("load", 1);
  TakeInputs(inputs, result);
  // An unreached finding alone does not refuse a strict job.
  const bool findings = std::any_of(result.findings.begin(), result.findings.end(),
                                    [](const Finding& finding) { return !finding.unreached; });
  if (description.strict && findings) {
    // CheckInputs may have made the folder of a dry run by now, and a refused job has no use for
    // it. The sinks hear nothing of the refusal; the host reads the findings from the result.
    zecli::DropTemporaryOutput(inputs);
    result.status = 3;
    return;
  }
  if (sinks.finding) {
    for (const auto& finding : result.findings) {
      if (!finding.unreached) sinks.finding(finding);
    }
  }
  if (sinks.warning) {
    for (const auto& warning : result.warnings) sinks.warning(warning);
  }
  RunChecked(description, sinks, inputs, result);
}

}  // namespace

// One mutex for the process, made at the first call. It is not recursive, and the sinks for
// progress, findings and warnings are called with it held, so a sink must not call Run, Check,
// CheckRules or ListAreas.
std::mutex& JobMutex() {
  static std::mutex mutex;
  return mutex;
}

// Every field is assigned, not added to, so a second call on the same result does no harm.
void TakeInputs(const zecli::JobInputs& inputs, Result& result) {
  result.projectName = inputs.projectName;
  result.scenarioName = inputs.scenarioName;
  result.factor = inputs.factor;
  result.areaFactors = inputs.areaFactors;
  result.findings = ToFindings(inputs);
  result.warnings = inputs.warnings;
  Paths& paths = result.paths;
  paths.startFolder = inputs.startFolder;
  paths.given = inputs.projectFile;
  paths.rules = inputs.rulesFile;
  paths.jobFolder = inputs.jobFolder;
  // The project's file name in the job folder: /plant/project.json with the folder /out gives
  // /out/project.json. Without the test, an empty job folder would give a bare file name that
  // reads as a file in the current folder.
  paths.project =
      inputs.jobFolder.empty() ? fs::path() : inputs.jobFolder / inputs.projectFile.filename();
  paths.report = inputs.reportFile;
  paths.errorReport = inputs.jobFolder.empty() ? fs::path() : inputs.jobFolder / "scaleError.rep";
  paths.changes = inputs.changesFile;
  paths.runRecord = inputs.jobFolder.empty() ? fs::path() : inputs.jobFolder / "scale-run.json";
  paths.temporary = inputs.temporaryOutput;
}

// Needs `inputs` as filled by a CheckInputs that succeeded. It takes no lock itself.
void RunChecked(const Description& description, const Sinks& sinks, zecli::JobInputs& inputs,
                Result& result) {
  zecli::JobOutcome outcome;
  // The host's sinks hear the rows on threads of their own (RowFeed).
  outcome.onDecision = sinks.decision;
  outcome.onDecisionView = sinks.decisionView;
  if (description.keepDecisions) {
    // Rows go straight into `result` while the job runs, so it must outlive RunJob.
    outcome.onRow = [&](const zecli::ChangeRow& row) {
      result.decisions.emplace_back();
      zecli::FillDecision(result.decisions.back(), row);
    };
  }
  // Makes the result that the page and the workbook are written from, so it lacks their paths and
  // also the decisions kept in `result`.
  outcome.resultOf = [](const zecli::JobInputs& inputs, const zecli::JobOutcome& outcome) {
    Result shown;
    TakeOutcome(inputs, outcome, shown);
    return shown;
  };
  std::string fault;
  const int status = zecli::RunJob(description, sinks, inputs, outcome, &fault);
  if (outcome.shown) {
    // The result the page and the workbook were written from is the job's,
    // but for what they add; it is not made again (its held and unreached
    // rows are many on a large plant). The decisions kept went to `result`.
    outcome.shown->decisions = std::move(result.decisions);
    // This replaces all of `result`, so the decisions had to be moved out of it first.
    result = std::move(*outcome.shown);
    TakeOutputs(inputs, outcome, result);
  } else {
    TakeOutcome(inputs, outcome, result);
  }
  if (status != 0) {
    // A dry run that failed leaves no folder of its own behind either.
    zecli::DropTemporaryOutput(inputs);
    // Set after the result is put together, since the move above would overwrite it. Whatever
    // RunJob's nonzero status was, the host sees 1, with the outcome so far still in the result.
    result.status = 1;
    result.faults = {TextFault(fault)};
  }
}

std::string FaultLine(const Fault& fault,
                      const std::function<std::string(std::string_view field)>& nameOf) {
  // A host can give its own names for the fields; without `nameOf` the field's own name is shown.
  const auto name = [&nameOf](std::string_view field) {
    return nameOf ? nameOf(field) : std::string(field);
  };
  switch (fault.form) {
    // With field "cm", value "x" and text "not a number", kValue gives: cm x: not a number. kName
    // puts the value in quotes, and kSubject leaves it out.
    case FaultForm::kValue:
      return name(fault.field) + " " + fault.value + ": " + fault.text;
    case FaultForm::kName:
      return name(fault.field) + " \"" + fault.value + "\": " + fault.text;
    case FaultForm::kSubject:
      return name(fault.field) + ": " + fault.text;
    case FaultForm::kText:
      break;
    case FaultForm::kChoice: {
      std::vector<std::string> names;
      for (const auto& field : fault.choice) names.push_back(name(field));
      // The fields to choose from follow the text; with none, the text stands without a trailing
      // space.
      return names.empty() ? fault.text : fault.text + " " + zecli::ListedInText(names);
    }
  }
  return fault.text;
}

std::string FindingLine(const Finding& finding, const fs::path& startFolder) {
  return zecli::FindingLine(ShownPath(finding.file, startFolder),
                            {finding.line, finding.text, finding.unreached});
}

std::string ShownPath(const fs::path& path, const fs::path& startFolder) {
  // The zecli:: is needed: without it the call would find this function again and never end. The
  // same holds for the two functions below.
  return zecli::ShownPath(path, startFolder);
}

std::string ShownNumber(double value) { return zecli::ShownNumber(value); }

std::string DidYouMean(std::string_view given, const std::vector<std::string>& names,
                       std::string_view open, std::string_view close) {
  return zecli::DidYouMean(given, names, open, close);
}

std::vector<Fault> Check(const Description& description) {
  const std::lock_guard<std::mutex> lock(JobMutex());
  std::vector<Fault> faults;
  try {
    zecli::JobInputs inputs;
    // With false no dry run folder is made. Findings are not faults, so a strict description can
    // pass here and still end Run with status 3.
    zecli::CheckInputs(description, inputs, faults, false);
  } catch (const std::exception& e) {
    faults.push_back(TextFault(e.what()));
  }
  return faults;
}

Result Run(const Description& description, const Sinks& sinks) {
  // Declared first, so it is released last, after `inputs` has let go of the project's lock and
  // waited for its reads.
  const std::lock_guard<std::mutex> lock(JobMutex());
  Result result;
  // Outside the try, so that a project already loaded is still handed over after an exception.
  zecli::JobInputs inputs;
  try {
    CheckAndRun(description, sinks, inputs, result);
  } catch (const std::exception& e) {
    result.status = 1;
    result.faults = {TextFault(e.what())};
  }
  // The result takes over the project, which would otherwise go with `inputs`. It is null when
  // none was loaded.
  result.project = std::shared_ptr<CzeProject>(inputs.project.release());
  return result;
}

Result CheckRules(const fs::path& project, const fs::path& rules) {
  const std::lock_guard<std::mutex> lock(JobMutex());
  Result result;
  zecli::JobInputs inputs;
  if (!zecli::CheckProjectAndRules(project, rules, inputs, result.faults)) {
    result.status = 2;
  } else {
    TakeInputs(inputs, result);
    // What --strict refuses: components and areas no section reaches are
    // told, not counted.
    const bool any = std::any_of(result.findings.begin(), result.findings.end(),
                                 [](const Finding& finding) { return !finding.unreached; });
    result.status = any ? 3 : 0;
  }
  // Handed over even when only the rules file could not be read.
  result.project = std::shared_ptr<CzeProject>(inputs.project.release());
  return result;
}

AreaList ListAreas(const fs::path& project) {
  const std::lock_guard<std::mutex> lock(JobMutex());
  AreaList list;
  zecli::JobInputs inputs;
  Fault fault;
  if (!zecli::LoadProjectFile(project, inputs, &fault)) {
    list.fault = std::move(fault);
    return list;
  }
  const zecli::View areas = inputs.before.Find("areas");
  // A project without an "areas" array gives an empty list and no fault.
  for (std::size_t i = 0; areas.IsArray() && i < areas.Size(); ++i) {
    const zecli::View name = areas[i].Find("name");
    if (!name.IsString()) {
      ++list.unnamed;
      continue;
    }
    const zecli::View components = areas[i].Find("components");
    // The name is copied, since the project it is read from goes with `inputs` on return.
    // Components that are not an array count as 0.
    list.areas.push_back(
        {std::string(name.Text()), components.IsArray() ? static_cast<int>(components.Size()) : 0});
  }
  return list;
}

}  // namespace zejob
