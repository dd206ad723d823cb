// One scaling job: the module run on the checked inputs, in the job's
// folder, and the project saved.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cards.h"
#include "changes.h"
#include "inputs.h"
#include "job.h"
#include "visits.h"

namespace zecli {

struct JobOutcome {
  Visits visits;
  CardOutcome cards;
  int errorLines = 0;                   // lines the error report received
  std::vector<std::string> heldValues;  // the error list, with showErrors
  std::string units;                    // of measure, as the module read them
  std::vector<zejob::Fault> warnings;   // told as the job ran (no projinfo)
  std::filesystem::path projectFile;    // the project the job ran on
  std::filesystem::path errorFile;      // scaleError.rep in the job's folder
  bool saved = false;
  std::string reportFault;  // a report not written whole (the job then fails)
  ChangeTally changes;      // what the summary and the record take from the change table
  std::vector<ProjectCost> projectCosts;  // the whole project's, once scaled
  ChangeSink onRow;                       // each row of the change table too, when set
  // Each row as the job library gives it, or as a view into the batch
  // the page's and the workbook's rows come in, each on a thread of its
  // own, when set.
  std::function<void(const zejob::Decision&)> onDecision;
  std::function<void(const zejob::DecisionView&)> onDecisionView;
  std::string streamFactors;  // the line on the streams' combined factor, when it applies
  std::string runRecord;      // scale-run.json's text
  Json inputHashes;           // the run record's hashes of the inputs, made once
  double loadSeconds = 0;
  double scaleSeconds = 0;
  double saveSeconds = 0;
  double outputSeconds = 0;
  bool outputsWritten = false;     // the page and the workbook asked for
  std::shared_ptr<void> workings;  // what wrote them, once they are written
  // The job's result so far, for the page and the workbook: set by the
  // job library, which makes its result from the inputs and the outcome.
  std::function<zejob::Result(const JobInputs& inputs, const JobOutcome& outcome)> resultOf;
  // The result the page and the workbook were written from, made once the
  // record's last writing was done: after it, only what the outputs' own
  // fields above tell changes.
  std::optional<zejob::Result> shown;
};

// The factor of each area as the job applies it: the one factor, or the
// first per-area entry of the area's name; none for an area not visited.
AreaFactorOf FactorOf(const JobInputs& inputs);

// Starts reading the whole project's costs as loaded (the job's totals
// before the pass) on a thread of its own, into `inputs.costsAsLoaded`: it
// only reads the project, as the checks meanwhile do, and the job waits for
// it before anything changes the project. Nothing is started where the
// process may run on one CPU or no thread can be had: the job then reads
// them itself.
void StartCostsAsLoaded(JobInputs& inputs);

// Runs the job: with an output folder the project folder is copied first;
// the module then runs with the job's folder as the current folder
// (restored afterwards), and the project is saved unless it is a dry run.
// The module's messages go to the sinks once it has run. Gives 0 when the
// job is done; 1 with the fault when the output folder cannot be prepared,
// the scaling context is not valid or the project cannot be saved.
int RunJob(const Description& description, const zejob::Sinks& sinks, JobInputs& inputs,
           JobOutcome& outcome, std::string* fault);

}  // namespace zecli
