#include "inputs.h"

#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "cards.h"
#include "keydata32.h"
#include "measure32.h"
#include "output_stage.h"
#include "paths.h"
#include "project_tree.h"
#include "run_record.h"
#include "suggest.h"
#include "textnum32.h"
#include "values.h"

namespace zecli {

namespace {

constexpr std::size_t kMaxAttributeNameLength = 127;
constexpr std::size_t kMaxCardLimitsPathLength = 255;

// Relative paths of a description are taken from its start folder.
fs::path From(const JobInputs& inputs, const fs::path& path) {
  return Absolute(inputs.startFolder / path);
}

bool Fail(std::vector<Fault>& faults, std::string field, std::string value, std::string text,
          FaultForm form = FaultForm::kValue) {
  faults.push_back({std::move(field), std::move(value), std::move(text), form, {}, false});
  return false;
}

bool FailFile(std::vector<Fault>& faults, std::string field, const fs::path& value,
              std::string text) {
  faults.push_back(FileFault(std::move(field), value.string(), std::move(text)));
  return false;
}

bool IsFactor(double value) { return std::isfinite(value) && value > 0; }

bool CheckFactor(const char* field, double value, std::vector<Fault>& faults) {
  if (IsFactor(value)) return true;
  return Fail(faults, field, ShownNumber(value), "the factor must be a finite number above 0");
}

bool CheckFrequency(const char* field, const std::string& text, std::vector<Fault>& faults) {
  if (IsFrequency(text)) return true;
  return Fail(faults, field, text, "the frequency must be 50 or 60");
}

// A factor above 10 or below 0.1 is likely a slip (a percent, where area
// factors take one): a warning, and with `strict` a fault.
bool CheckFactorSize(const Description& description, JobInputs& inputs,
                     std::vector<Fault>& faults) {
  const double factor = *inputs.factor;
  if (factor <= 10 && factor >= 0.1) return true;
  const std::string shown = ShownNumber(factor);
  std::string text = "a factor " + std::string(factor > 10 ? "above 10" : "below 0.1") +
                     " makes the plant " + shown + " times its size";
  text += factor > 10 ? "; read as a percent, " + shown + " would be a factor of " +
                            ShownNumber(factor / 100)
                      : " (" + ShownNumber(factor * 100) + " percent of it)";
  if (description.strict) {
    return Fail(faults, "factor", shown, text + "; refused as the job is strict");
  }
  inputs.warnings.push_back({"factor", shown, text, FaultForm::kValue, {}, false});
  return true;
}

bool CheckFactors(const Description& description, JobInputs& inputs, std::vector<Fault>& faults) {
  const int given = (description.factor ? 1 : 0) + (description.areaFactors.empty() ? 0 : 1) +
                    (description.areaFactorsFile ? 1 : 0);
  if (given != 1) {
    faults.push_back({"factor",
                      "",
                      "give exactly one of",
                      FaultForm::kChoice,
                      {"factor", "areaFactors", "areaFactorsFile"},
                      false});
    return false;
  }
  if (description.factor) {
    if (!CheckFactor("factor", *description.factor, faults)) return false;
    inputs.factor = *description.factor;
    return CheckFactorSize(description, inputs, faults);
  }
  std::string fault;
  if (description.areaFactorsFile) {
    inputs.areaFactorsFile = From(inputs, *description.areaFactorsFile);
    if (ReadAreaFactorsFile(inputs.areaFactorsFile->string(), inputs.areaFactors, &fault))
      return true;
    return FailFile(faults, "areaFactorsFile", *inputs.areaFactorsFile, fault);
  }
  for (std::size_t i = 0; i < description.areaFactors.size(); ++i) {
    const auto& factor = description.areaFactors[i];
    if (factor.percent > 0) continue;
    return Fail(faults, "areaFactors[" + std::to_string(i) + "]",
                factor.name + "=" + std::to_string(factor.percent),
                "the percent must be a whole number above 0");
  }
  inputs.areaFactors = description.areaFactors;
  if (CheckAreaFactors(inputs.areaFactors, &fault)) return true;
  return Fail(faults, "areaFactors", "", fault, FaultForm::kSubject);
}

bool CheckSettings(const Description& description, JobInputs& inputs, std::vector<Fault>& faults) {
  const std::size_t before = faults.size();
  if (CheckFactor("cm", description.cm, faults)) inputs.cm = description.cm;
  if (CheckFactor("mm", description.mm, faults)) inputs.mm = description.mm;
  CheckFrequency("fromHz", description.fromHz, faults);
  CheckFrequency("toHz", description.toHz, faults);
  for (const auto& voltage : description.voltages) {
    if (ReadPositiveFactor(voltage)) continue;
    Fail(faults, "voltages", voltage, "each voltage must be a number above 0");
    break;
  }
  inputs.voltages = description.voltages;
  // Wire sizes are read as AWG and written in mm2 ("M"), or the other way.
  if (text_equal_nocase(description.wireSizeUnits, "M")) {
    inputs.wireSizeUnits = "M";
  } else if (!description.wireSizeUnits.empty()) {
    Fail(faults, "wireSizeUnits", description.wireSizeUnits,
         "the wire-size units are M (metric: sizes given in AWG are written in mm2) or none "
         "(sizes given in mm2 are written in AWG)");
  }
  return faults.size() == before;
}

bool FindProjectFile(const fs::path& path, fs::path& file, std::string* fault) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (fs::is_regular_file(status)) {
    file = path;
    return true;
  }
  if (!fs::is_directory(status)) {
    // A name that cannot be followed (a link loop) says why.
    const bool unfollowed = ec && ec != std::errc::no_such_file_or_directory;
    *fault = path.string() + (unfollowed           ? ": cannot be opened: " + ec.message()
                              : fs::exists(status) ? ": not a project folder or file"
                                                   : ": no such project folder or file");
    return false;
  }
  file = path / "project.json";
  if (fs::is_regular_file(file, ec)) return true;
  *fault = path.string() + ": no project.json in this folder";
  return false;
}

bool LoadProject(JobInputs& inputs, std::string* fault) {
  const auto start = Clock::now();
  if (!std::ifstream(inputs.projectFile, std::ios::binary)) {
    *fault = inputs.projectFile.string() + ": cannot be read";
    return false;
  }
  // The model reads the file itself, at its size; the checks and the change
  // table read the project in the model, as loaded (the model keeps the
  // former state of what the job changes), so no copy of it is made.
  std::string error;
  inputs.project = CzeProject::Open(inputs.projectFile.string(), &error,
                                    inputs.hashesProject ? ProjectSha256Reader(inputs) : nullptr);
  if (!inputs.project) {
    *fault = error.empty() ? inputs.projectFile.string() + ": cannot be loaded" : error;
    return false;
  }
  if (inputs.hashesProject) AfterProjectLoad(inputs);
  inputs.before = inputs.project->JsonView(true);
  kill_point("job: project read");
  if (!CheckHistory(inputs.before, inputs.projectFile, fault)) return false;
  // The model holds the project as it is to be saved, its history with this
  // job in it.
  if (!inputs.historyEntry.is_null() && !AddHistoryEntry(*inputs.project, inputs.historyEntry)) {
    *fault = inputs.projectFile.string() + ": the scaling history cannot be added";
    return false;
  }
  inputs.projectName = inputs.project->ProjectName();
  inputs.scenarioName = inputs.project->ScenarioName();
  inputs.loadSeconds = SecondsSince(start);
  return true;
}

// Opens and closes a keyed data file; a malformed file fails with the
// reader's own message, which names the file and the line.
bool CheckKeyedData(const fs::path& file, std::string* fault) {
  std::vector<std::string> messages;
  {
    const ScopedMessageSink collect(
        [&messages](std::string_view message) { messages.emplace_back(message); });
    if (KeydataOpen(file.string()).IsOpen()) return true;
  }
  *fault = messages.empty() ? file.string() + ": cannot be read" : messages.front();
  return false;
}

// A file the job reads: there, and a file.
bool CheckIsFile(const fs::path& file, std::string* fault) {
  std::error_code ec;
  const auto status = fs::status(file, ec);
  if (fs::is_regular_file(status)) return true;
  *fault = file.string() + (fs::exists(status) ? ": not a file" : ": no such file");
  return false;
}

// A keyed data file the job reads: there, a file, and well formed.
bool CheckKeyedDataFile(const fs::path& file, std::string* fault) {
  return CheckIsFile(file, fault) && CheckKeyedData(file, fault);
}

// Takes the lock on the folder of the file the job saves, before the
// project is read, and notes the file's state as it is read.
bool LockProject(const fs::path& project, JobInputs& inputs, std::string* fault) {
  fs::path file;
  if (!FindProjectFile(project, file, fault)) return false;
  auto lock = std::make_shared<ProjectLock>();
  if (!lock->Take(SavedFolder(file), fault)) {
    inputs.faultStatus = 1;
    return false;
  }
  inputs.lock = std::move(lock);
  inputs.projectState = StateOf(file);
  return true;
}

// Every line of a keyed data file that cannot be read, each with the path
// as the user gave it, the line and its text; at most kMostToldLines, then
// how many more.
constexpr std::size_t kMostToldLines = 20;

std::vector<std::string> UnreadLines(const fs::path& file, const fs::path& shown) {
  std::string text;
  if (ffile_read_text(file.c_str(), &text) != 0) return {};
  std::vector<std::string> lines = keydata_syntax_errors(shown.string().c_str(), text);
  if (lines.size() > kMostToldLines + 1) {
    const std::size_t more = lines.size() - kMostToldLines;
    lines.resize(kMostToldLines);
    lines.push_back(shown.string() + ": " + std::to_string(more) +
                    " more lines that cannot be read");
  }
  return lines;
}

// The rules file, checked against the project. A file that cannot be read
// gives every line that cannot be read, each shown by `shown`.
bool CheckRulesFile(const fs::path& rules, const fs::path& shown, JobInputs& inputs,
                    std::vector<std::string>* faults) {
  inputs.rulesFile = rules;
  std::string fault;
  if (!CheckIsFile(inputs.rulesFile, &fault)) {
    faults->push_back(std::move(fault));
    return false;
  }
  if (!CheckKeyedData(inputs.rulesFile, &fault)) {
    *faults = UnreadLines(inputs.rulesFile, shown);
    if (faults->empty()) faults->push_back(std::move(fault));
    return false;
  }
  // Opened for the check (a job's opens count on the text it holds open,
  // read once); the module opens it again by its own path. The check reads the project as it is
  // now, which reads faster than the project as loaded: nothing has changed it yet but the job's
  // entry of its scaling history, which the check does not read.
  const KeydataOpen open(inputs.rulesFile.string());
  if (open.IsOpen()) {
    inputs.findings = CheckRules(inputs.rulesFile.string(), inputs.project->JsonView(false));
  }
  return true;
}

bool CheckProject(const fs::path& project, JobInputs& inputs, std::string* fault) {
  if (!FindProjectFile(project, inputs.projectFile, fault)) return false;
  inputs.projinfo = inputs.projectFile.parent_path() / "projinfo";
  std::error_code ec;
  // A missing projinfo is the module's to tell (it then takes I-P); a
  // malformed one, or one that cannot be read (a link loop, a link to
  // nothing), is refused here.
  if (fs::exists(fs::symlink_status(inputs.projinfo, ec))) {
    const auto status = fs::status(inputs.projinfo, ec);
    if (ec || !fs::exists(status)) {
      *fault = inputs.projinfo.string() +
               ": cannot be read: " + (ec ? ec.message() : std::string("a link to nothing"));
      return false;
    }
    if (!CheckKeyedData(inputs.projinfo, fault)) return false;
  }
  return LoadProject(inputs, fault);
}

// Attribute names as the project file can hold them, each given once
// (names are found without regard to letter case, so a second spelling
// would scale the same cards twice).
bool ReadCardAttributes(const char* field, const std::vector<std::string>& names,
                        std::vector<std::string>& attributes, std::vector<Fault>& faults) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& name = names[i];
    const std::string at = std::string(field) + "[" + std::to_string(i) + "]";
    if (name.empty() || name.size() > kMaxAttributeNameLength ||
        name.find('\0') != std::string::npos) {
      return Fail(faults, at, name,
                  "an attribute name of 1 to " + std::to_string(kMaxAttributeNameLength) +
                      " characters is expected",
                  FaultForm::kName);
    }
    for (const auto& earlier : attributes) {
      if (!text_equal_nocase(earlier, name)) continue;
      return Fail(faults, at, name, "given twice", FaultForm::kName);
    }
    attributes.push_back(name);
  }
  return true;
}

bool CheckCards(const Description& description, JobInputs& inputs, std::vector<Fault>& faults) {
  if (!ReadCardAttributes("cards", description.cards, inputs.cardAttributes, faults)) return false;
  if (!ReadCardAttributes("areaCards", description.areaCards, inputs.areaCardAttributes, faults)) {
    return false;
  }
  if (!description.cardLimits) return true;
  inputs.cardLimitsFile = From(inputs, *description.cardLimits);
  // The card limits record holds its path in 256 characters.
  if (inputs.cardLimitsFile->native().size() > kMaxCardLimitsPathLength) {
    return FailFile(faults, "cardLimits", *inputs.cardLimitsFile,
                    inputs.cardLimitsFile->string() + ": the card limits path is longer than " +
                        std::to_string(kMaxCardLimitsPathLength) + " characters");
  }
  std::string fault;
  if (CheckKeyedDataFile(*inputs.cardLimitsFile, &fault)) return true;
  return FailFile(faults, "cardLimits", *inputs.cardLimitsFile, fault);
}

// The report and the change table must not take the place of a file the
// job reads or keeps, nor of each other.
bool CheckPlace(const fs::path& written, const char* what, const std::vector<fs::path>& others,
                std::string* fault) {
  for (const auto& file : others) {
    if (!SamePath(written, file)) continue;
    *fault = written.string() + ": the " + what + " would overwrite " + file.string();
    return false;
  }
  return true;
}

bool CheckReportPlace(const JobInputs& inputs, std::string* field, std::string* fault) {
  std::vector<fs::path> kept = {inputs.projectFile, inputs.projinfo, inputs.rulesFile,
                                inputs.jobFolder / inputs.projectFile.filename(),
                                inputs.jobFolder / "projinfo"};
  if (inputs.cardLimitsFile) kept.push_back(*inputs.cardLimitsFile);
  if (inputs.areaFactorsFile) kept.push_back(*inputs.areaFactorsFile);
  // The error report and the run record too: a link or a second name of an
  // input there would be emptied by the job.
  for (const char* written : {"scaleError.rep", "scale-run.json"}) {
    const fs::path file = inputs.jobFolder / written;
    if (!CheckPlace(file, written, kept, fault)) return false;
    kept.push_back(file);
  }
  if (!CheckPlace(inputs.reportFile, "report", kept, fault)) return false;
  kept.push_back(inputs.reportFile);
  *field = "changes";
  if (!CheckPlace(inputs.changesFile, "change table", kept, fault)) return false;
  kept.push_back(inputs.changesFile);
  if (inputs.htmlFile) {
    *field = "html";
    if (!CheckPlace(*inputs.htmlFile, "page", kept, fault)) return false;
    kept.push_back(*inputs.htmlFile);
  }
  *field = "xlsx";
  return !inputs.xlsxFile || CheckPlace(*inputs.xlsxFile, "workbook", kept, fault);
}

// The project file the job saves must be one the user may write: its own
// protection is kept, whatever the folder allows.
bool CheckProjectWritable(const Description& description, const JobInputs& inputs,
                          std::string* fault) {
  if (description.output || description.dryRun || ffile_writable(inputs.projectFile.c_str()))
    return true;
  *fault = inputs.projectFile.string() + ": the project file may not be written (read-only)";
  return false;
}

bool CheckWrites(const Description& description, JobInputs& inputs, bool makeFolder,
                 std::string* field, std::string* fault) {
  fs::path pending;
  inputs.jobFolder = inputs.projectFile.parent_path();
  // The reports go into the output folder, or beside the project.
  const char* folderField = "project";
  if (description.output) {
    *field = folderField = "output";
    inputs.outputFolder = From(inputs, *description.output);
    // "out/" names the folder "out", as the files in it are compared with it.
    if (!inputs.outputFolder->has_filename())
      inputs.outputFolder = inputs.outputFolder->parent_path();
    // A link to a folder: the job fills the folder it names.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(*inputs.outputFolder, ec))) {
      const auto target = fs::canonical(*inputs.outputFolder, ec);
      if (!ec) inputs.outputFolder = target;
    }
    if (!CheckOutputFolder(*inputs.outputFolder, fault)) return false;
    if (!OutputStage::NameFits(*inputs.outputFolder, fault)) return false;
    inputs.jobFolder = *inputs.outputFolder;
    pending = inputs.jobFolder;
  } else if (description.dryRun) {
    // A dry run leaves the project's folder as it was: the job runs on a
    // copy in a new folder of its own.
    *field = folderField = "dryRun";
    std::error_code ec;
    std::string folder = (fs::temp_directory_path(ec) / "ze-scale-dry-run-XXXXXX").string();
    if (!makeFolder && !ec) {
      // Checked as the folder the job would make.
      pending = folder;
    } else if (ec || ::mkdtemp(folder.data()) == nullptr) {
      *fault = folder + ": the folder of the dry run cannot be created";
      return false;
    } else {
      inputs.outputFolder = folder;
      inputs.temporaryOutput = true;
    }
    inputs.jobFolder = folder;
  } else if (*field = "project"; !CheckWritableFolder(inputs.jobFolder, fault)) {
    // The reports are written there even on a dry run, and the save writes
    // a temporary file beside the project.
    return false;
  }
  const bool json = description.changesFormat == zejob::ChangesFormat::kJsonLines;
  inputs.reportFile =
      description.report ? From(inputs, *description.report) : inputs.jobFolder / "scale.rep";
  inputs.changesFile = description.changes
                           ? From(inputs, *description.changes)
                           : inputs.jobFolder / (json ? "scale.jsonl" : "scale.csv");
  inputs.htmlFile.reset();
  if (!description.noHtml) {
    inputs.htmlFile =
        description.html ? From(inputs, *description.html) : inputs.jobFolder / "scale.html";
  }
  inputs.xlsxFile.reset();
  if (description.xlsx) inputs.xlsxFile = From(inputs, *description.xlsx);
  *field = "report";
  if (!CheckReportPlace(inputs, field, fault)) return false;
  *field = "project";
  if (!CheckProjectWritable(description, inputs, fault)) return false;
  // The save writes a temporary file beside the project (or its copy).
  if (!description.dryRun && !CzeProject::CanSaveAt(inputs.projectFile.string(), fault)) {
    return false;
  }
  *field = folderField;
  if (!CheckWritableFile(inputs.jobFolder / "scaleError.rep", pending, fault)) return false;
  *field = description.changes ? "changes" : folderField;
  if (!CheckWritableFile(inputs.changesFile, pending, fault)) return false;
  *field = folderField;
  if (!CheckWritableFile(inputs.jobFolder / "scale-run.json", pending, fault)) return false;
  *field = description.html ? "html" : folderField;
  if (inputs.htmlFile && !CheckWritableFile(*inputs.htmlFile, pending, fault)) return false;
  *field = "xlsx";
  if (inputs.xlsxFile && !CheckWritableFile(*inputs.xlsxFile, pending, fault)) return false;
  *field = description.report ? "report" : folderField;
  return CheckWritableFile(inputs.reportFile, pending, fault);
}

// An area factor must name one area of the project, exactly as it is spelt
// there: a factor that names none would leave the area it was meant for
// unscaled without a word, and a name two areas share would scale both by
// it (refused as ambiguous).
bool CheckAreaNames(const JobInputs& inputs, std::vector<Fault>& faults) {
  CStrList list;
  inputs.project->GetAreas(list, 1);
  std::map<std::string, int> areas;
  for (const auto& name : list.Items()) ++areas[name];
  for (std::size_t i = 0; i < inputs.areaFactors.size(); ++i) {
    const auto& factor = inputs.areaFactors[i];
    const std::string field = inputs.areaFactorsFile ? std::string("areaFactorsFile")
                                                     : "areaFactors[" + std::to_string(i) + "]";
    const std::string value = inputs.areaFactorsFile
                                  ? inputs.areaFactorsFile->string()
                                  : factor.name + "=" + std::to_string(factor.percent);
    const auto found = areas.find(factor.name);
    if (found != areas.end() && found->second > 1) {
      return Fail(faults, field, value,
                  "the area factor for \"" + factor.name +
                      "\" is ambiguous: " + std::to_string(found->second) + " areas of " +
                      inputs.projectFile.string() + " have that name",
                  FaultForm::kText);
    }
    if (found != areas.end()) continue;
    std::string text = "no area \"" + factor.name + "\" in " + inputs.projectFile.string() +
                       DidYouMean(factor.name, list.Items(), "\"", "\"");
    Fault fault = inputs.areaFactorsFile
                      ? FileFault(field, value, inputs.areaFactorsFile->string() + ": " + text)
                      : Fault{field, value, text, FaultForm::kSubject, {}, false};
    fault.unknownArea = true;
    faults.push_back(std::move(fault));
    return false;
  }
  return true;
}

}  // namespace

Fault FileFault(std::string field, std::string value, std::string text) {
  return {std::move(field), std::move(value), std::move(text), FaultForm::kText, {}, false};
}

bool LoadProjectFile(const fs::path& project, JobInputs& inputs, Fault* fault) {
  std::string text;
  if (inputs.startFolder.empty()) inputs.startFolder = fs::current_path();
  const fs::path path = From(inputs, project);
  if (FindProjectFile(path, inputs.projectFile, &text) && LoadProject(inputs, &text)) return true;
  *fault = FileFault("project", path.string(), text);
  return false;
}

bool CheckProjectAndRules(const fs::path& project, const fs::path& rules, JobInputs& inputs,
                          std::vector<Fault>& faults,
                          const std::function<void(JobInputs& inputs)>& loaded) {
  if (inputs.startFolder.empty()) inputs.startFolder = fs::current_path();
  std::string text;
  const fs::path projectPath = From(inputs, project);
  if (!CheckProject(projectPath, inputs, &text)) {
    faults.push_back(FileFault("project", projectPath.string(), text));
    return false;
  }
  if (loaded) loaded(inputs);
  const fs::path rulesPath = From(inputs, rules);
  std::vector<std::string> texts;
  if (!CheckRulesFile(rulesPath, rules, inputs, &texts)) {
    for (auto& line : texts) faults.push_back(FileFault("rules", rulesPath.string(), line));
    return false;
  }
  return true;
}

void DropTemporaryOutput(const JobInputs& inputs) {
  if (!inputs.temporaryOutput || !inputs.outputFolder) return;
  std::error_code ec;
  fs::remove_all(*inputs.outputFolder, ec);
}

bool RetargetInputs(const Description& description, JobInputs& inputs, std::vector<Fault>& faults) {
  // The costs as loaded were read for the factors checked before.
  if (inputs.costsAsLoaded.valid()) inputs.costsAsLoaded.wait();
  inputs.costsAsLoaded = {};
  inputs.factor.reset();
  inputs.areaFactors.clear();
  inputs.areaFactorsFile.reset();
  if (!CheckFactors(description, inputs, faults)) return false;
  if (!CheckAreaNames(inputs, faults)) return false;
  inputs.outputFolder.reset();
  inputs.temporaryOutput = false;
  std::string field;
  std::string text;
  if (!CheckWrites(description, inputs, true, &field, &text)) {
    DropTemporaryOutput(inputs);
    faults.push_back(
        FileFault(field, description.output ? description.output->string() : "", text));
    return false;
  }
  inputs.historyEntry = nullptr;
  if (description.dryRun) return true;
  inputs.historyEntry = HistoryEntry(description, inputs);
  if (AddHistoryEntry(*inputs.project, inputs.historyEntry)) return true;
  faults.push_back(
      FileFault("project", inputs.projectFile.string(), "the scaling history cannot be added"));
  return false;
}

namespace {

// The module converts units from its first values on: the unit system it
// reads first (a database of some thousand units) is read while the job
// loads and checks the project, where a thread can be had.
void StartReadingUnits(JobInputs& inputs) {
  if (process_cpu_count() < 2 || inputs.unitsRead.valid()) return;
  try {
    inputs.unitsRead = std::async(std::launch::async, units_read_system);
  } catch (const std::system_error&) {
    // No thread: the module reads it when it first converts.
  }
}

// Reads the rules file once, holds its text open for the job, and gives its
// hash (empty when it cannot be read). A text the reader refuses is not
// held: the check opens the file itself and tells every line it cannot read.
std::string ReadRules(JobInputs& inputs) {
  inputs.rulesOpen.reset();
  std::string text;
  if (ffile_read_text(inputs.rulesFile.c_str(), &text) != 0) return {};
  {
    const ScopedMessageSink quiet([](std::string_view) {});
    auto open = std::make_unique<KeydataOpen>(inputs.rulesFile.string(), text);
    if (open->IsOpen()) inputs.rulesOpen = std::move(open);
  }
  return Sha256Of(text).value_or("");
}

}  // namespace

bool CheckInputs(const Description& description, JobInputs& inputs, std::vector<Fault>& faults,
                 bool makeFolder) {
  if (makeFolder) StartReadingUnits(inputs);
  inputs.startFolder =
      Absolute(description.startFolder.empty() ? fs::current_path() : description.startFolder);
  inputs.startTime = std::chrono::system_clock::now();
  // The values first, all of them; then the files, up to the first fault.
  const bool factors = CheckFactors(description, inputs, faults);
  if (!CheckSettings(description, inputs, faults) || !factors) return false;
  // The rules file is hashed for the record before anything reads it, once
  // it is known to be a file (a FIFO or a device would be read without
  // end); one that cannot be read is refused by the check below.
  inputs.rulesFile = From(inputs, description.rules);
  std::string text;
  if (!CheckIsFile(inputs.rulesFile, &text)) {
    faults.push_back(FileFault("rules", inputs.rulesFile.string(), text));
    return false;
  }
  inputs.rulesSha256 = ReadRules(inputs);
  if (!description.dryRun) inputs.historyEntry = HistoryEntry(description, inputs);
  // A run holds the project's lock from before it reads the project, and
  // hashes the project for its record.
  inputs.hashesProject = makeFolder;
  if (makeFolder && !LockProject(From(inputs, description.project), inputs, &text)) {
    faults.push_back(FileFault("project", From(inputs, description.project).string(), text));
    return false;
  }
  // A job's costs as loaded are read while the checks go on.
  if (!CheckProjectAndRules(description.project, description.rules, inputs, faults,
                            makeFolder && inputs.readsCostsAhead ? StartCostsAsLoaded : nullptr)) {
    return false;
  }
  if (!CheckCards(description, inputs, faults)) return false;
  if (!CheckAreaNames(inputs, faults)) return false;
  std::string field;
  if (!CheckWrites(description, inputs, makeFolder, &field, &text)) {
    DropTemporaryOutput(inputs);
    const auto given = field == "output"    ? description.output
                       : field == "report"  ? description.report
                       : field == "changes" ? description.changes
                       : field == "html"    ? description.html
                       : field == "xlsx"    ? description.xlsx
                       : field == "project" ? std::optional<fs::path>(description.project)
                                            : std::nullopt;
    faults.push_back(FileFault(field, given ? given->string() : "", text));
    return false;
  }
  NoteCardAttributes(inputs);
  if (const auto earlier = EarlierScalingWarning(inputs.before, inputs.factor); !earlier.empty()) {
    inputs.warnings.push_back(FileFault("project", inputs.projectFile.string(), earlier));
  }
  return true;
}

}  // namespace zecli
