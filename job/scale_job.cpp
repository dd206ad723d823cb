#include "scale_job.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

#include "cards.h"
#include "change_table.h"
#include "job_outputs.h"
#include "output_stage.h"
#include "paths.h"
#include "pgwin.h"
#include "project_lock.h"
#include "qwtdlg32.h"
#include "run_record.h"
#include "stream_factors.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace zecli {

namespace fs = std::filesystem;

namespace {

// The platform's messages (m_printf) collected for the life of the object.
class CollectedMessages : ScopedMessageSink {
 public:
  explicit CollectedMessages(std::vector<std::string>* messages)
      : ScopedMessageSink(
            [messages](std::string_view message) { messages->emplace_back(message); }) {}
};

// The platform's sinks for the life of a job: the module's messages and the
// error list are collected. The messages are told once the status window
// has closed, so that they never share a line with the progress line.
class JobSinks {
 public:
  JobSinks(std::vector<std::string>* messages, std::vector<std::string>* heldValues)
      : m_messages(messages) {
    m_errorList = qwt_set_error_list_sink(
        [heldValues](void*, const char*, const std::vector<std::string>& lines) {
          *heldValues = lines;
          return 1;
        });
  }
  ~JobSinks() { qwt_set_error_list_sink(m_errorList); }
  JobSinks(const JobSinks&) = delete;
  JobSinks& operator=(const JobSinks&) = delete;

 private:
  CollectedMessages m_messages;
  ErrorListSink m_errorList;
};

// The job's folder as the current folder, for the life of the object.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : m_previous(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() {
    std::error_code ec;
    fs::current_path(m_previous, ec);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path m_previous;
};

// The status window's progress handed to the host's progress sink, for the
// life of the object; without one the window's own sink stays.
class ProgressSink final : public StatusSink {
 public:
  explicit ProgressSink(const zejob::Sinks& sinks) : m_sinks(sinks) {
    if (m_sinks.progress) m_previous = status_set_sink(this);
  }
  ~ProgressSink() override {
    if (m_sinks.progress) status_set_sink(m_previous);
  }
  ProgressSink(const ProgressSink&) = delete;
  ProgressSink& operator=(const ProgressSink&) = delete;

  void Init(const char*, const char*, const char*) override { m_sinks.progress("scale", 0); }
  void Write(int progress, int, const char*) override {
    if (progress == m_last) return;
    m_last = progress;
    m_sinks.progress("scale", std::clamp(progress, 0, 100) / 100.0);
  }
  void Close() override { m_sinks.progress("scale", 1); }

 private:
  const zejob::Sinks& m_sinks;
  StatusSink* m_previous = nullptr;
  int m_last = -1;
};

// Empty when the report stream was created and everything written to it
// reached the file; otherwise what went wrong.
std::string ReportFault(std::FILE* stream, const fs::path& file) {
  if (stream == nullptr) return file.string() + ": the report cannot be created";
  errno = 0;
  if (std::fflush(stream) == 0 && !std::ferror(stream)) return {};
  const int error = errno;
  return file.string() + ": the report could not be written whole" +
         (error ? std::string(": ") + std::strerror(error) : std::string()) +
         "; the project was not saved";
}

std::unique_ptr<KORVAN_ANALYZER> FactorRecord(const std::vector<AreaFactor>& factors) {
  auto record = std::make_unique<KORVAN_ANALYZER>();  // zeroed; too large for the stack
  for (std::size_t i = 0; i < factors.size(); ++i) {
    text_copy(record->aAreas[i].szName, factors[i].name);
    record->aAreas[i].nPercent = factors[i].percent;
  }
  record->nCount = static_cast<std::int32_t>(factors.size());
  return record;
}

// The card records, after the module's pass, with the card limits record
// in place for them. Its units are those the module read from projinfo.
void ScaleCards(const JobInputs& inputs, CzeScale& scale, JobOutcome& outcome,
                const ChangeSink& held) {
  std::unique_ptr<CCardLimits> limits;
  if (inputs.cardLimitsFile) {
    limits = std::make_unique<CCardLimits>(inputs.cardLimitsFile->c_str(), scale.m_szUnits);
  }
  scale.m_pCardLimits = limits.get();
  outcome.cards = ScaleProjectCards(scale, *inputs.project, inputs, held);
  scale.m_pCardLimits = nullptr;
}

// Constructs the context on the project, scales, and shows the error list
// when asked; the change table is written from the module's decisions as
// it scales. Gives false when the context is not valid.
bool Scale(const Description& options, JobInputs& inputs, JobOutcome& outcome,
           std::optional<ChangeTableWriter>& table, JobOutputs& outputs) {
  CzeScale scale(inputs.projectName.c_str(), inputs.scenarioName.c_str(), inputs.rulesFile.c_str(),
                 "", inputs.reportFile.c_str(), 0, inputs.project.get());
  if (!scale.IsValid()) return false;
  const bool json = options.changesFormat == zejob::ChangesFormat::kJsonLines;
  table.emplace(inputs.changesFile, json ? ChangesFormat::Json : ChangesFormat::Csv);
  // The host's sinks hear the rows through the outputs' batches, each on a
  // thread of its own, in order.
  const ChangeSink addRow = [&](const ChangeRow& row) {
    table->Write(row);
    outcome.changes.Add(row);
    if (outcome.onRow) outcome.onRow(row);
    outputs.Add(row);
  };
  ChangeRows rows(addRow);
  // The rows, and all that takes them, are made on the relay's thread while
  // the pass goes on (where it has none, on this one), so that neither they
  // nor the host's sink hold up the pass.
  DecisionRelay relay(rows, [&rows] { rows.Finish(); });
  scale.m_pObserver = relay.Threaded() ? static_cast<IzeScaleObserver*>(&relay) : &rows;
  scale.Set_WIRE_SIZE_UNITS_INPUT(CzeString(inputs.wireSizeUnits));
  CStrList voltages;
  for (const auto& voltage : inputs.voltages) voltages.Append(voltage.c_str(), 0);
  const int report = options.noReport ? 0 : 1;
  const int electrical = options.electrical ? 1 : 0;
  if (inputs.factor) {
    scale.Scale(*inputs.factor, inputs.cm, inputs.mm, CzeString(options.fromHz),
                CzeString(options.toHz), report, voltages, electrical);
  } else {
    const auto record = FactorRecord(inputs.areaFactors);
    scale.Scale(*record, inputs.cm, inputs.mm, CzeString(options.fromHz), CzeString(options.toHz),
                report, voltages, electrical);
  }
  outcome.units = scale.m_szUnits;
  relay.Finish();
  rows.Finish();
  scale.m_pObserver = nullptr;
  // A card field held at a card limit has its row after the module's.
  ScaleCards(inputs, scale, outcome, addRow);
  // Every row told before anything is saved; what a sink threw ends the
  // job here.
  outputs.FinishHost();
  outcome.errorLines = scale.m_nErrors;
  // A report that could not be written whole (a full disk, /dev/full, a
  // name too long to create) fails the job, before anything is saved.
  if (!options.noReport) {
    outcome.reportFault = ReportFault(scale.m_fpReport.get(), inputs.reportFile);
    if (outcome.reportFault.empty()) {
      outcome.reportFault = ReportFault(scale.m_fpErrors.get(), outcome.errorFile);
    }
  }
  if (options.showErrors) scale.ShowScalingErrors();
  return true;
}

// Runs the module in the job's folder and then tells its messages. Gives
// false when the context is not valid.
bool RunModule(const Description& options, const zejob::Sinks& hostSinks, JobInputs& inputs,
               JobOutcome& outcome, std::optional<ChangeTableWriter>& table, JobOutputs& outputs) {
  std::vector<std::string> messages;
  bool valid = false;
  {
    const ProgressSink progress(hostSinks);
    const JobSinks sinks(&messages, &outcome.heldValues);
    const InFolder inFolder(inputs.jobFolder);
    const auto start = Clock::now();
    valid = Scale(options, inputs, outcome, table, outputs);
    outcome.scaleSeconds = SecondsSince(start);
  }
  if (hostSinks.message) {
    for (const auto& message : messages) hostSinks.message(message);
  }
  // The module tells only that it cannot open projinfo; which file that is
  // and what the job then took is the job's to say.
  std::error_code ec;
  if (valid && !fs::exists(fs::symlink_status(inputs.projinfo, ec))) {
    outcome.warnings.push_back(
        FileFault("project", inputs.projinfo.string(),
                  ShownPath(inputs.projinfo, inputs.startFolder) +
                      ": no such file; the job ran in the units of measure " + outcome.units +
                      ", the module's own when it finds none"));
    if (hostSinks.warning) hostSinks.warning(outcome.warnings.back());
  }
  return valid;
}

}  // namespace

namespace {

AreaFactorOf FactorOf(std::optional<double> factor, std::vector<AreaFactor> areaFactors) {
  return [factor,
          areaFactors = std::move(areaFactors)](const std::string& area) -> std::optional<double> {
    if (factor) return *factor;
    for (const auto& each : areaFactors) {
      if (each.name == area) return each.percent / 100.0;
    }
    return std::nullopt;
  };
}

// The whole project's costs as loaded; those of the areas the job does not
// visit are their part left as it was. They are read in the project as it
// is before the pass (`now`), which reads faster than the project as loaded
// and holds the same areas: the job has added only its entry of the
// scaling history.
std::vector<ProjectCost> CostsAsLoaded(const View& now, const AreaFactorOf& factorOf) {
  return ProjectCosts(
      now, [&factorOf](std::string_view area) { return factorOf(std::string(area)).has_value(); });
}

}  // namespace

AreaFactorOf FactorOf(const JobInputs& inputs) {
  return FactorOf(inputs.factor, inputs.areaFactors);
}

void StartCostsAsLoaded(JobInputs& inputs) {
  if (process_cpu_count() < 2) return;
  // The thread reads through views and factors of its own.
  try {
    inputs.costsAsLoaded = std::async(
        std::launch::async, [now = inputs.project->JsonView(false), factorOf = FactorOf(inputs)] {
          return CostsAsLoaded(now, factorOf);
        });
  } catch (const std::system_error&) {
    // No thread: the job reads them itself.
  }
}

namespace {

// What a job that failed had written of its own: the reports, the change
// table and the run record it created or emptied, which describe a job that
// was not saved. Names that are not files (a link to /dev/full) stay.
void RemoveWrittenFiles(const std::vector<fs::path>& files) {
  for (const auto& file : files) {
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(file, ec))) fs::remove(file, ec);
  }
}

// The checks just before the save: the rules file is as it was when the job
// began (its hash in the run record and the history is of the text the job
// used), and the project file as it was read (no other program changed it
// meanwhile).
bool StillAsRead(const JobInputs& inputs, bool inPlace, std::string* fault) {
  if (FileSha256(inputs.rulesFile).value_or("") != inputs.rulesSha256) {
    *fault = inputs.rulesFile.string() +
             ": the rules file was changed during the job; nothing was saved";
    return false;
  }
  if (inPlace && inputs.projectState && StateOf(inputs.projectFile) != inputs.projectState) {
    *fault = inputs.projectFile.string() +
             ": the project file was changed by another program during the job; it was not "
             "saved over";
    return false;
  }
  return true;
}

int RunSteps(const Description& options, const zejob::Sinks& sinks, JobInputs& inputs,
             JobOutcome& outcome, std::vector<fs::path>& written, std::string* fault) {
  OutputStage stage;
  if (inputs.outputFolder) {
    const auto start = Clock::now();
    if (!stage.Begin(inputs, !options.dryRun, fault)) return 1;
    outcome.loadSeconds += SecondsSince(start);
  }
  // What the job writes in its stage goes with the stage; what it writes
  // elsewhere is removed should it fail.
  const bool inPlace = stage.Folder().empty();
  const auto track = [&](const fs::path& file) {
    if (inPlace || !SamePath(file.parent_path(), stage.Folder())) written.push_back(file);
  };
  outcome.visits = CountVisits(*inputs.project, inputs.factor ? nullptr : &inputs.areaFactors);
  // Said before the job, since it changes what the job does to the streams.
  outcome.streamFactors = StreamFactorsLine(outcome.visits.streamAreas);
  if (!outcome.streamFactors.empty() && sinks.note) sinks.note(outcome.streamFactors);
  if (!options.noReport) track(inputs.reportFile);
  track(outcome.errorFile);
  track(inputs.changesFile);
  // The page of a long change table is begun during the pass.
  if (inputs.htmlFile) track(*inputs.htmlFile);
  std::optional<ChangeTableWriter> table;
  // The page's and the workbook's tables of the rows, large for a large
  // plant, go to the result once written: the host frees them with it.
  auto writers = std::make_shared<JobOutputs>(inputs, outcome.onDecision, outcome.onDecisionView);
  JobOutputs& outputs = *writers;
  // The whole project's costs as loaded, which the pass changes.
  outcome.projectCosts = inputs.costsAsLoaded.valid()
                             ? inputs.costsAsLoaded.get()
                             : CostsAsLoaded(inputs.project->JsonView(false), FactorOf(inputs));
  // The checks have read the project as loaded; after the pass the job
  // reads of it only the areas' names and their components, which the pass
  // leaves alone, so the model need not keep what the pass changes.
  inputs.project->StopKeepingAsLoaded();
  if (!RunModule(options, sinks, inputs, outcome, table, outputs)) {
    *fault = "the scaling context could not start on " + outcome.projectFile.string();
    return 1;
  }
  if (!outcome.reportFault.empty()) {
    *fault = outcome.reportFault;
    return 1;
  }
  kill_point("job: scaled");
  if (!table->Close(fault)) return 1;
  AddVisitedCosts(outcome.changes, inputs.project->JsonView(false), outcome.projectCosts);
  kill_point("job: change table written");
  if (!StillAsRead(inputs, inPlace, fault)) return 1;

  // The run record is written before the save, as of a job not yet saved,
  // so that a record that cannot be written fails the job before anything
  // is changed; once the project is saved it is written again as saved.
  const fs::path record = inputs.jobFolder / "scale-run.json";
  track(record);
  if (!WriteRunRecord(record, options, inputs, outcome, fault)) return 1;
  if (!options.dryRun) {
    if (sinks.progress) sinks.progress("save", 0);
    const auto start = Clock::now();
    std::string error;
    // What the save tells (an owner that could not be kept) goes to the
    // host as the module's messages do.
    std::vector<std::string> messages;
    bool saved = false;
    {
      const CollectedMessages collected(&messages);
      saved = inputs.project->Save(&error) != 0;
    }
    if (sinks.message) {
      for (const auto& message : messages) sinks.message(message);
    }
    if (!saved) {
      *fault = outcome.projectFile.string() + ": the project cannot be saved: " + error;
      return 1;
    }
    outcome.saveSeconds = SecondsSince(start);
    outcome.saved = true;
    if (sinks.progress) sinks.progress("save", 1);
  }
  // The page and the workbook are written last, over the job's result as
  // the record tells it.
  std::string outputField;
  const auto writeOutputs = [&] {
    if (!outputs.Any() || !outcome.resultOf) return true;
    const auto start = Clock::now();
    outcome.shown = outcome.resultOf(inputs, outcome);
    if (!outputs.Write(*outcome.shown, &outputField, fault)) return false;
    outcome.outputSeconds = SecondsSince(start);
    outcome.outputsWritten = true;
    outcome.workings = writers;
    kill_point("job: page and workbook written");
    return true;
  };
  if (inputs.xlsxFile) track(*inputs.xlsxFile);
  stage.Restore(inputs);
  if (outcome.saved && inPlace) {
    // Saved: the job is done, whatever the record's second writing does.
    written.clear();
    if (!WriteRunRecord(record, options, inputs, outcome, fault)) {
      if (sinks.warning) {
        sinks.warning(FileFault("project", inputs.projectFile.string(),
                                *fault + " again once the project was saved; it tells of the "
                                         "job as not saved"));
      }
      fault->clear();
    }
    if (!writeOutputs()) {
      if (sinks.warning)
        sinks.warning(FileFault(outputField, "", *fault + "; the project was saved"));
      fault->clear();
    }
    return 0;
  }
  if (!WriteRunRecord(record, options, inputs, outcome, fault)) return 1;
  if (!writeOutputs()) return 1;
  if (!stage.Finish(fault)) return 1;
  written.clear();
  return 0;
}

}  // namespace

int RunJob(const Description& options, const zejob::Sinks& sinks, JobInputs& inputs,
           JobOutcome& outcome, std::string* fault) {
  outcome.loadSeconds = inputs.loadSeconds;
  outcome.projectFile = inputs.jobFolder / inputs.projectFile.filename();
  outcome.errorFile = inputs.jobFolder / "scaleError.rep";
  // The lock was taken before the project was read (CheckInputs; a sweep's
  // jobs share the one its load took); otherwise it is taken here.
  ProjectLock lock;
  if (!inputs.lock && !lock.Take(SavedFolder(inputs.projectFile), fault)) {
    return 1;
  }
  std::vector<fs::path> written;
  const int status = RunSteps(options, sinks, inputs, outcome, written, fault);
  if (status != 0) RemoveWrittenFiles(written);
  return status;
}

}  // namespace zecli
