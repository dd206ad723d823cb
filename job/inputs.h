// Every input of a job, checked before anything is written.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "area_factors.h"
#include "changes.h"
#include "job.h"
#include "keydata32.h"
#include "project_lock.h"
#include "project_walk.h"
#include "rules_check.h"
#include "zeapi.h"

namespace zecli {

using zejob::Description;
using zejob::Fault;
using zejob::FaultForm;

// The times the summary shows are taken on this clock.
using Clock = std::chrono::steady_clock;
inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// What a job runs on. Paths are absolute, so that the job can run in
// another folder than the one its host was started in.
struct JobInputs {
  std::filesystem::path startFolder;  // relative paths are taken from here
  std::chrono::system_clock::time_point startTime;
  std::filesystem::path projectFile;  // the project.json given
  std::filesystem::path projinfo;     // beside it; may be missing
  std::filesystem::path rulesFile;
  std::string rulesSha256;  // of the file before the job first reads it
  // The rules file's text as hashed, held open for the job: the check's and
  // the module's opens of its path count on it rather than read the file
  // again (none when the text is not read well: the check tells why).
  std::unique_ptr<KeydataOpen> rulesOpen;
  // A job's: the project file's hash is made as it is loaded, for the run
  // record (ProjectSha256Reader); the check alone makes none.
  bool hashesProject = false;
  std::shared_future<std::optional<std::string>> projectSha256;
  // The lock on the folder of the file a job saves (a link followed), taken
  // before the project is read and held for the whole job; and that file
  // as it was when it was read, so that a job never saves over a file
  // another program changed meanwhile.
  std::shared_ptr<ProjectLock> lock;
  std::optional<FileState> projectState;
  // The exit status of a fault of CheckInputs: 2 for a wrong input, 1 when
  // the job cannot run (another job holds the lock).
  int faultStatus = 2;
  std::optional<std::filesystem::path> outputFolder;
  bool temporaryOutput = false;     // the new folder of a dry run without an output folder
  std::filesystem::path jobFolder;  // the project's folder, or the output folder
  std::filesystem::path reportFile;
  std::filesystem::path changesFile;              // scale.csv beside the report, or as described
  std::optional<std::filesystem::path> htmlFile;  // scale.html beside it, or html; none: noHtml
  std::optional<std::filesystem::path> xlsxFile;

  std::optional<double> factor;                          // one factor for every area, or
  std::vector<AreaFactor> areaFactors;                   // a factor per area
  std::optional<std::filesystem::path> areaFactorsFile;  // where they were read
  double cm = 1;
  double mm = 1;
  std::vector<std::string> voltages;
  std::string wireSizeUnits;  // "M" or empty, whatever the letter case given

  // The project as loaded for the check: its names and the project itself.
  std::string projectName;
  std::string scenarioName;
  std::unique_ptr<CzeProject> project;
  View before;  // the project as the file held it: the checks, the areas and the costs before
  // A job's entry of the project's scaling history: the model is loaded
  // with it added, so that a saved project holds it. Null for the check.
  Json historyEntry;
  double loadSeconds = 0;

  // The attributes whose card records the job scales, and the card limits.
  std::vector<std::string> cardAttributes;      // of components (cards)
  std::vector<std::string> areaCardAttributes;  // of areas (areaCards)
  std::optional<std::filesystem::path> cardLimitsFile;

  // What the rules check found; told before the job, a refusal when strict.
  std::vector<Finding> findings;

  // Not faults, but worth telling: card lists that no object holds, a
  // project scaled before.
  std::vector<Fault> warnings;

  // Whether a job reads its costs as loaded while the checks go on (below):
  // a sweep's jobs, each in a process of its own, read their own.
  bool readsCostsAhead = true;

  // A job's unit system, read on a thread of its own while the project is
  // loaded and checked, where there are CPUs for it; none otherwise.
  std::future<void> unitsRead;

  // The whole project's costs as loaded, read while the checks go on
  // (StartCostsAsLoaded); none where they were not started. Last, so that
  // it is waited for before the project it reads goes.
  std::future<std::vector<ProjectCost>> costsAsLoaded;
};

// A fault whose text names the file (and line) it is about.
Fault FileFault(std::string field, std::string value, std::string text);

// Removes the folder a dry run made, when the job is not to run after all.
void DropTemporaryOutput(const JobInputs& inputs);

// Checks the description, the project, the rules file, the area factors,
// the report and the output folder, loading the project on the way. Gives
// true and fills `inputs`; or false and the faults (each naming the field,
// the value and what is wrong), having written nothing. The folder of a dry
// run without an output folder is made only with `makeFolder`.
bool CheckInputs(const Description& description, JobInputs& inputs, std::vector<Fault>& faults,
                 bool makeFolder = true);

// Points inputs that CheckInputs filled at the job of `description` on the
// same project as loaded (a sweep's job of one factor): its factor, its
// writes and, when it saves, its entry of the scaling history, which is
// added to the model. The rest of `description` must be as it was checked.
// False with the faults, having written nothing.
bool RetargetInputs(const Description& description, JobInputs& inputs, std::vector<Fault>& faults);

// The project alone, found from a folder or its project.json and loaded.
bool LoadProjectFile(const std::filesystem::path& project, JobInputs& inputs, Fault* fault);

// The project and the rules file alone (what `ze-scale check` reads): loads
// the project, reads the rules file and checks it against the project into
// `inputs.findings`. False with the faults when either cannot be read
// (a rules file gives one for each line that cannot be read, shown by the
// path `rules` as given).
// `loaded`, when set, is called once the project is loaded, before the
// rules check.
bool CheckProjectAndRules(const std::filesystem::path& project, const std::filesystem::path& rules,
                          JobInputs& inputs, std::vector<Fault>& faults,
                          const std::function<void(JobInputs& inputs)>& loaded = nullptr);

}  // namespace zecli
