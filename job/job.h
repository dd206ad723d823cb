// The job library: one scaling job, from a typed description to a result.
//
// A host (ze-scale, the Python module, a sweep) fills a Description, may
// Check it, and Runs it with the Sinks it wants to hear from. The library
// never prints and sets no process-wide mode its host did not ask for; it
// owns what it opens (the rules file, the lock, the output stage) and
// closes each on every path. Only one job runs at a time in a process (the
// module's progress and pipe-standard values are process-wide): Run
// serializes concurrent calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CzeProject;

namespace zejob {

enum class ChangesFormat { kCsv, kJsonLines };

struct AreaFactor {
  std::string name;  // compared exactly with the project's area names
  std::int32_t percent = 0;
};

// Everything a job runs on. Relative paths are taken from `startFolder`
// (the current folder when empty).
struct Description {
  std::filesystem::path startFolder;
  std::filesystem::path project;  // a project folder or its project.json
  std::filesystem::path rules;

  // Exactly one of these three: one factor for every area, a factor per
  // area (the areas named only), or a JSON file {"area name": percent}.
  std::optional<double> factor;
  std::vector<AreaFactor> areaFactors;
  std::optional<std::filesystem::path> areaFactorsFile;
  double cm = 1;
  double mm = 1;
  std::string fromHz = "60";  // "50" or "60"
  std::string toHz = "60";
  std::vector<std::string> voltages;  // each a number above 0, as the module takes them
  bool electrical = false;
  // "M" (any case): wire sizes given in AWG are written in mm2; empty: sizes
  // given in mm2 are written in AWG. Anything else is refused.
  std::string wireSizeUnits;

  std::vector<std::string> cards;      // component attributes holding card lists
  std::vector<std::string> areaCards;  // area attributes holding card lists
  std::optional<std::filesystem::path> cardLimits;

  // Findings of the rules check refuse the job (status 3), and a factor
  // above 10 or below 0.1 is a fault (status 2) rather than a warning.
  bool strict = false;
  bool dryRun = false;  // nothing saved into the project

  // Outputs. Without `output` the reports go beside the project, which is
  // saved in place; with it the project's folder is copied there first.
  std::optional<std::filesystem::path> output;
  std::optional<std::filesystem::path> report;  // default: scale.rep in the job's folder
  bool noReport = false;
  std::optional<std::filesystem::path> changes;  // default: scale.csv beside the report
  ChangesFormat changesFormat = ChangesFormat::kCsv;
  // The page: scale.html beside the change table, `html` elsewhere, none
  // with `noHtml`. The workbook: written only when `xlsx` names it.
  std::optional<std::filesystem::path> html;
  bool noHtml = false;
  std::optional<std::filesystem::path> xlsx;
  bool keepDecisions = false;  // Result::decisions filled (a large plant has millions)
  bool showErrors = false;     // Result::heldLines holds the error list

  // What the run record and the project's scaling history say ran the job:
  // the program ("ze-scale X.Y.Z" when empty) and its arguments.
  std::string program;
  std::vector<std::string> commandLine;
};

// How a fault's line is made of its parts (FaultLine).
enum class FaultForm {
  kValue,    // "<field> <value>: <text>"
  kName,     // "<field> \"<value>\": <text>" (a name, quoted)
  kSubject,  // "<field>: <text>" (the field as a whole)
  kText,     // "<text>": it names the file (and line) it is about itself
  kChoice,   // "<text> <choice[0]>, <choice[1]> and <choice[2]>"
};

// A fault in a description, or a warning about it: the field (as named
// above: "factor", "areaFactors[2]", "rules", ...), the value as given, and
// what is wrong with it. The text never names a field: a host that shows
// fields by other names (command-line options) passes its names to FaultLine.
struct Fault {
  std::string field;
  std::string value;
  std::string text;
  FaultForm form = FaultForm::kValue;
  std::vector<std::string> choice;  // kChoice: the fields of which exactly one is given
  bool unknownArea = false;         // an area factor that names no area of the project
};

// The fault as one line, each field named by `nameOf` (the field's own name
// when empty).
std::string FaultLine(const Fault& fault,
                      const std::function<std::string(std::string_view field)>& nameOf = {});

// One row of the change table: one decision of the module, with the
// numbers as the project file writes them.
struct Decision {
  std::string status;  // "scaled", "held-min", "held-max", "default-added", "deleted",
                       // "relocated", "unchanged", "kept", "not-scaled"
  std::string area;
  std::string object;  // the object's whole name
  std::string attribute;
  std::string oldValue;  // as the project file writes it; empty when absent
  std::string newValue;
  std::optional<double> oldNumber;
  std::optional<double> newNumber;
  std::string oldUnits;
  std::string units;  // of the new value
  std::string currency;
  std::optional<double> lawValue;  // the law's value before any limit
  std::optional<double> limit;     // held values: the limit kept
  std::optional<double> exponent;  // the rule's
  std::string note;
  bool cost = false;  // a cost attribute, which the totals add
};

// A Decision whose texts are views into the row the job is making: it
// lives for the call it is given to.
struct DecisionView {
  std::string_view status, area, object, attribute, oldValue, newValue;
  std::optional<double> oldNumber, newNumber;
  std::string_view oldUnits, units, currency;
  std::optional<double> lawValue, limit, exponent;
  std::string_view note;
  bool cost = false;
};

// The decision's texts as views into it, for as long as it lives.
inline DecisionView ViewOf(const Decision& decision) {
  return {decision.status,   decision.area,     decision.object,    decision.attribute,
          decision.oldValue, decision.newValue, decision.oldNumber, decision.newNumber,
          decision.oldUnits, decision.units,    decision.currency,  decision.lawValue,
          decision.limit,    decision.exponent, decision.note,      decision.cost};
}

// The view's texts copied into `decision`, whose strings keep their room.
inline void CopyInto(Decision& decision, const DecisionView& view) {
  decision.status = view.status;
  decision.area = view.area;
  decision.object = view.object;
  decision.attribute = view.attribute;
  decision.oldValue = view.oldValue;
  decision.newValue = view.newValue;
  decision.oldNumber = view.oldNumber;
  decision.newNumber = view.newNumber;
  decision.oldUnits = view.oldUnits;
  decision.units = view.units;
  decision.currency = view.currency;
  decision.lawValue = view.lawValue;
  decision.limit = view.limit;
  decision.exponent = view.exponent;
  decision.note = view.note;
  decision.cost = view.cost;
}

// One line of the area table: an area the job visited, or "project".
struct AreaRow {
  std::string area;
  int components = 0;
  int notReached = 0;
  int scaled = 0;
  int relocated = 0;
  int held = 0;
  int deleted = 0;
};

// A cost total of an area (or "project") in one currency.
struct Total {
  std::string area;
  std::string attribute;
  std::string currency;
  double before = 0;
  double after = 0;
};

// A cost of the whole project in one currency, before and after the job,
// and the part of it the job visited, whether or not a rule changed it; the
// rest (areas without a factor, the own costs of components no section
// reaches) was left as it was.
struct ProjectTotal {
  std::string attribute;
  std::string currency;
  double before = 0;
  double after = 0;
  double visitedBefore = 0;
  double visitedAfter = 0;
};

// A finding of the rules check: the rules file's line (0 for the file as a
// whole) and what is wrong, with a closest-name suggestion where there is one.
struct Finding {
  std::filesystem::path file;
  int line = 0;
  std::string text;        // with the closest-name suggestion where there is one
  bool unreached = false;  // a component or area that no section reaches
};

// "FILE:LINE: text" (or "FILE: text"), the file shown from `startFolder`.
std::string FindingLine(const Finding& finding, const std::filesystem::path& startFolder);

// A path below `startFolder` relative to it, as a user would type it; any
// other path in full.
std::string ShownPath(const std::filesystem::path& path, const std::filesystem::path& startFolder);

// A number as messages and summaries show it ("%g": 1.5, 99999, 1e+06).
std::string ShownNumber(double value);

// " (did you mean X?)" with the name of `names` closest to `given` (letter
// case ignored) in `open` and `close`, when one is a likely slip; else empty.
std::string DidYouMean(std::string_view given, const std::vector<std::string>& names,
                       std::string_view open = "", std::string_view close = "");

// Every path is absolute.
struct Paths {
  std::filesystem::path startFolder;
  std::filesystem::path given;  // the project.json the description names
  std::filesystem::path rules;
  std::filesystem::path jobFolder;  // the project's folder or the output folder
  std::filesystem::path project;    // the project the job ran on
  std::filesystem::path report;
  std::filesystem::path errorReport;
  std::filesystem::path changes;
  std::filesystem::path runRecord;
  std::filesystem::path page;      // empty: none written
  std::filesystem::path workbook;  // empty: none written
  bool saved = false;
  bool temporary = false;  // a dry run without `output` ran in a new folder: jobFolder
};

struct Result {
  // 0 done, 1 the job could not run or the project could not be saved,
  // 2 a wrong input (nothing written), 3 findings with `strict`.
  int status = 0;
  std::vector<Fault> faults;  // status 2: every fault found; 1: the reason
  std::string projectName;
  std::string scenarioName;
  std::optional<double> factor;         // as applied: the one factor, or
  std::vector<AreaFactor> areaFactors;  // the area factors (also those of areaFactorsFile)
  std::vector<Finding> findings;
  std::vector<Fault> warnings;      // told before the job ran (a card list no object holds), and
                                    // the one told once the module ran (no projinfo)
  std::string streamFactors;        // the line on the streams' combined factor, when it applies
  std::vector<Decision> decisions;  // with keepDecisions
  std::vector<AreaRow> areas;       // in the order visited, "project" last
  int streamsScaled = 0;  // values of streams, simulator case objects, raw materials and products
  // The visited values' costs by area in the order visited, "project" (all
  // visited values) last; in each, total, material and quoted cost first,
  // then any other by name.
  std::vector<Total> totals;
  std::vector<ProjectTotal> projectTotals;  // the whole project's costs, in that order
  std::vector<Decision> held;               // held-min and held-max
  std::vector<Decision> notReached;         // not-scaled
  std::vector<std::string> heldLines;       // the error list, with showErrors
  int errorLines = 0;                       // lines the error report received
  int areasVisited = 0;
  int componentsVisited = 0;
  int cardLists = 0;
  int cards = 0;
  std::string runRecord;  // scale-run.json's text
  Paths paths;
  // The project as the job left it (saved or not); null when none was
  // loaded. Freeing a large project takes a while: a host about to end may
  // keep it.
  std::shared_ptr<CzeProject> project;
  // What wrote the page and the workbook, with their tables of the rows
  // (large for a large plant), freed with the result: a host about to end
  // may keep it too.
  std::shared_ptr<void> workings;
  double loadSeconds = 0;
  double scaleSeconds = 0;
  double saveSeconds = 0;
  double outputSeconds = 0;  // the page and the workbook, once the rows were in
};

// What a job tells while it runs. Each may be empty. All but `decision`
// are called on the thread that runs the job. The job holds the library's
// lock meanwhile: a sink may not start another job, check or listing. A
// sink that throws ends the job where it is (status 1, the exception's text
// its fault); none is called after it.
struct Sinks {
  // The module's messages, one line each, once it has run.
  std::function<void(std::string_view message)> message;
  // Before the job scales: each finding of the rules check (not those of
  // unreached components; none when `strict` refuses the job), then each
  // warning, then the stream factors line.
  std::function<void(const Finding& finding)> finding;
  std::function<void(const Fault& warning)> warning;
  std::function<void(std::string_view line)> note;
  // A stage ("load", "scale", "save") and how far it is, 0 to 1. When set,
  // the status window's progress comes here for the job's length instead
  // of to the window's sink.
  std::function<void(std::string_view stage, double fraction)> progress;
  // Each row of the change table (besides Result::decisions), in the
  // table's order, the card rows made after the module's pass too: on a
  // thread of the library's own, neither the job's (which runs the pass)
  // nor the one that makes the rows, so that the sink slows neither (on the
  // job's thread where there is one CPU or no thread can be had). One call
  // at a time, always from that one thread; the last has returned before
  // anything is saved and before Run returns. The decision lives for the
  // call. When it throws, no row is told after it, the pass ends within a
  // batch or two of rows, and nothing is saved.
  std::function<void(const Decision& decision)> decision;
  // The same rows as views, on a thread of the library's own as
  // `decision` (on the job's thread where there is one CPU or no thread
  // can be had). The views are into the batches of rows the page and the
  // workbook take, made once on the thread that makes the rows: no row is
  // copied for this sink. A few batches may wait for it; beyond them the
  // rows wait, and the pass for the rows. One call at a time, in order;
  // the last has returned before anything is saved and before Run returns.
  // A throw ends the job as one of `decision` does.
  std::function<void(const DecisionView& decision)> decisionView;
};

// Every fault of the description, each naming its field and value; reads
// the project and the rules file, writes nothing (a dry run's folder is not
// made). Empty when it can run. The values of the description are checked
// all; after the first fault about a file the rest are not.
std::vector<Fault> Check(const Description& description);

// Runs the job: lock, load, rules check, scale, outputs, save, in the order
// that keeps a failed job from changing anything.
Result Run(const Description& description, const Sinks& sinks = {});

// The project and the rules file alone (what `ze-scale check` shows): the
// findings (status 3 when one is not of an unreached component or area, as
// `strict` refuses; 0 otherwise), or the fault (status 2) when either
// cannot be read. Relative paths are taken from the current folder.
Result CheckRules(const std::filesystem::path& project, const std::filesystem::path& rules);

// The areas of a project as area factors name them, with their component
// counts, in project order.
struct Area {
  std::string name;
  int components = 0;
};
struct AreaList {
  std::vector<Area> areas;
  int unnamed = 0;             // areas without a name, which no factor can name
  std::optional<Fault> fault;  // the project cannot be read
};
AreaList ListAreas(const std::filesystem::path& project);

}  // namespace zejob
