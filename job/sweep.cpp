#include "sweep.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "children.h"
#include "inputs.h"
#include "loaded_job.h"
#include "paths.h"
#include "run_record.h"
#include "textnum32.h"
#include "values.h"

namespace zejob {

namespace {

namespace fs = std::filesystem;
using zecli::Json;

Fault SweepFault(std::string field, std::string value, std::string text,
                 FaultForm form = FaultForm::kValue) {
  return {std::move(field), std::move(value), std::move(text), form, {}, false};
}

// The sweep's own values; the job's are the library's checks.
std::vector<Fault> CheckSweep(const SweepDescription& description) {
  std::vector<Fault> faults;
  if (description.factors.empty())
    faults.push_back(SweepFault("factors", "", "no factor to run", FaultForm::kSubject));
  for (std::size_t i = 0; i < description.factors.size(); ++i) {
    const double factor = description.factors[i];
    const std::string field = "factors[" + std::to_string(i) + "]";
    if (!(factor > 0) || !std::isfinite(factor)) {
      faults.push_back(SweepFault(field, ShownNumber(factor), "a factor must be above 0"));
    } else if (factor == 1) {
      faults.push_back(SweepFault(field, "1", "the factor 1 is the base and runs no job"));
    } else if (i > 0 && !(description.factors[i - 1] < factor)) {
      faults.push_back(SweepFault(field, ShownNumber(factor),
                                  "the factors must be in ascending order, each once"));
    }
  }
  if (description.factors.size() > kMostFactors) {
    faults.push_back(SweepFault("factors", std::to_string(description.factors.size()),
                                "more than " + std::to_string(kMostFactors) + " factors"));
  }
  const Description& job = description.job;
  if (job.factor || !job.areaFactors.empty() || job.areaFactorsFile || job.output || job.report ||
      job.changes || job.dryRun) {
    faults.push_back(SweepFault("job", "",
                                "the sweep sets the factor, the outputs and the dry run of its "
                                "jobs; leave them empty",
                                FaultForm::kSubject));
  }
  if (description.output.empty()) {
    faults.push_back(
        SweepFault("output", "", "a sweep needs an output folder", FaultForm::kSubject));
  }
  return faults;
}

// The decisions of one job counted by area, and for the project.
class Tally {
 public:
  void Add(const Decision& decision) {
    for (AreaCounts* counts : {&Of(decision.area), &m_project}) {
      if (decision.status == "scaled") {
        ++counts->scaled;
      } else if (decision.status == "held-min" || decision.status == "held-max") {
        ++counts->held;
      } else if (decision.status == "default-added") {
        ++counts->defaultAdded;
      } else if (decision.status == "deleted") {
        ++counts->deleted;
      }
    }
  }
  // The areas of the job's area table, in its order, "project" last.
  std::vector<AreaCounts> Areas(const std::vector<AreaRow>& table) {
    std::vector<AreaCounts> areas;
    for (const auto& row : table) {
      if (row.area == "project") continue;
      AreaCounts counts = Of(row.area);
      counts.area = row.area;
      areas.push_back(counts);
    }
    m_project.area = "project";
    areas.push_back(m_project);
    return areas;
  }

 private:
  AreaCounts& Of(const std::string& area) { return m_areas[area]; }
  std::map<std::string, AreaCounts> m_areas;
  AreaCounts m_project;
};

// A factor's run as its child hands it to the sweep (MessagePack, which
// keeps the names' bytes as they are).
std::string Packed(const FactorRun& run) {
  Json json = Json::object();
  json["factor"] = run.factor;
  json["status"] = run.status;
  json["reason"] = run.reason;
  json["error_lines"] = run.errorLines;
  json["folder"] = run.folder.string();
  json["messages"] = run.messages;
  Json areas = Json::array();
  for (const auto& a : run.areas) {
    areas.push_back({a.area, a.scaled, a.held, a.defaultAdded, a.deleted});
  }
  json["areas"] = std::move(areas);
  Json totals = Json::array();
  for (const auto& t : run.totals) {
    totals.push_back({t.area, t.attribute, t.currency, t.before, t.after});
  }
  json["totals"] = std::move(totals);
  const auto bytes = Json::to_msgpack(json);
  return std::string(bytes.begin(), bytes.end());
}

bool Unpack(const std::string& text, FactorRun& run) {
  const Json json = Json::from_msgpack(text, true, false);
  if (!json.is_object()) return false;
  try {
    run.status = json.at("status").get<int>();
    run.reason = json.at("reason").get<std::string>();
    run.errorLines = json.at("error_lines").get<int>();
    run.folder = json.at("folder").get<std::string>();
    run.messages = json.at("messages").get<std::vector<std::string>>();
    for (const auto& a : json.at("areas")) {
      run.areas.push_back({a.at(0).get<std::string>(), a.at(1).get<int>(), a.at(2).get<int>(),
                           a.at(3).get<int>(), a.at(4).get<int>()});
    }
    for (const auto& t : json.at("totals")) {
      run.totals.push_back({t.at(0).get<std::string>(), t.at(1).get<std::string>(),
                            t.at(2).get<std::string>(), t.at(3).get<double>(),
                            t.at(4).get<double>()});
    }
  } catch (const Json::exception&) {
    return false;
  }
  return true;
}

bool WriteText(const fs::path& file, const std::string& text, std::string* fault) {
  if (ffile_write_text(file.c_str(), text) == 0) return true;
  *fault = file.string() + ": cannot be written";
  return false;
}

Json FileEntry(const fs::path& file) {
  Json entry = Json::object();
  entry["file"] = file.string();
  entry["sha256"] = zecli::FileSha256(file).value_or("");
  return entry;
}

std::string Record(const SweepDescription& description, const zecli::JobInputs& inputs,
                   const SweepResult& result) {
  Json record = Json::object();
  record["program"] = description.job.program.empty() ? std::string("ze-scale ") + ZE_SCALE_VERSION
                                                      : description.job.program;
  record["command_line"] = description.job.commandLine;
  record["time"] = zecli::IsoTime(inputs.startTime);
  record["project"] = FileEntry(inputs.projectFile);
  record["project"]["name"] = result.projectName;
  record["project"]["scenario"] = result.scenarioName;
  if (fs::exists(inputs.projinfo)) record["projinfo"] = FileEntry(inputs.projinfo);
  record["rules"] = {{"file", inputs.rulesFile.string()}, {"sha256", inputs.rulesSha256}};
  if (inputs.cardLimitsFile) record["card_limits"] = FileEntry(*inputs.cardLimitsFile);
  record["cm"] = inputs.cm;
  record["mm"] = inputs.mm;
  record["from_hz"] = description.job.fromHz;
  record["to_hz"] = description.job.toHz;
  record["electrical"] = description.job.electrical;
  record["factors"] = description.factors;
  record["jobs"] = result.jobs;
  record["keep"] = description.keep;
  Json runs = Json::array();
  for (const auto& run : result.runs) {
    Json entry = Json::object();
    entry["factor"] = run.factor;
    entry["status"] = run.status;
    if (!run.reason.empty()) entry["reason"] = run.reason;
    entry["error_lines"] = run.errorLines;
    if (!run.folder.empty()) entry["folder"] = run.folder.string();
    runs.push_back(std::move(entry));
  }
  record["runs"] = std::move(runs);
  Json curves = Json::array();
  for (const auto& curve : result.curves) {
    Json entry = Json::object();
    entry["area"] = curve.area;
    entry["currency"] = curve.currency;
    entry["exponent"] = curve.fit ? Json(curve.fit->exponent) : Json(nullptr);
    entry["r2"] = curve.fit ? Json(curve.fit->r2) : Json(nullptr);
    entry["first_held"] = curve.FirstHeld() ? Json(*curve.FirstHeld()) : Json(nullptr);
    curves.push_back(std::move(entry));
  }
  record["curves"] = std::move(curves);
  record["status"] = result.status;
  return record.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// What a killed child's job left in the output folder: its folder being
// built, under the stage's temporary name.
void RemoveFactorFolder(const fs::path& output, const std::string& name, bool keepDone) {
  std::error_code ec;
  if (!keepDone) fs::remove_all(output / name, ec);
  const std::string staged = "." + name + ".ze-output-";
  for (fs::directory_iterator it(output, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind(staged, 0) == 0) {
      std::error_code removed;
      fs::remove_all(it->path(), removed);
    }
  }
}

// In the child: the job of one factor on the project the sweep loaded.
std::string RunFactor(const SweepDescription& description, const fs::path& output, double factor,
                      zecli::JobInputs& inputs, unsigned cpuShare) {
  const std::string name = FactorFolderName(factor);
  if (const char* kill = std::getenv("ZE_KILL_FACTOR"); kill && "x" + std::string(kill) == name) {
    ::kill(::getpid(), SIGKILL);
  }
  // The jobs at once share the CPUs: this one's threads count its share.
  set_process_cpu_share(cpuShare);
  FactorRun run;
  run.factor = factor;
  Description job = description.job;
  job.factor = factor;
  job.dryRun = !description.keep;
  job.output = output / name;
  std::vector<Fault> faults;
  if (!zecli::RetargetInputs(job, inputs, faults)) {
    run.status = 2;
    run.reason = faults.empty() ? "the job's inputs cannot be set" : FaultLine(faults.front());
    return Packed(run);
  }
  Tally tally;
  Sinks sinks;
  sinks.decision = [&tally](const Decision& decision) { tally.Add(decision); };
  sinks.message = [&run](std::string_view message) { run.messages.emplace_back(message); };
  // What the job warns of as it runs (no projinfo) is told with its factor.
  sinks.warning = [&run](const Fault& warning) {
    run.messages.push_back("warning: " + FaultLine(warning));
  };
  Result result;
  RunChecked(job, sinks, inputs, result);
  run.status = result.status;
  if (!result.faults.empty()) run.reason = FaultLine(result.faults.front());
  run.errorLines = result.errorLines;
  run.areas = tally.Areas(result.areas);
  run.totals = result.totals;
  if (description.keep && result.status == 0) run.folder = output / name;
  return Packed(run);
}

}  // namespace

std::string FactorFolderName(double factor) { return "x" + zecli::ExactNumber(factor); }

SweepResult Sweep(const SweepDescription& description, const SweepSinks& sinks) {
  SweepResult result;
  result.faults = CheckSweep(description);
  if (!result.faults.empty()) {
    result.status = 2;
    return result;
  }
  const fs::path start = zecli::Absolute(
      description.job.startFolder.empty() ? fs::current_path() : description.job.startFolder);
  const fs::path output = zecli::Absolute(start / description.output);
  result.output = output;
  std::string text;
  if (!zecli::CheckOutputFolder(output, &text)) {
    result.status = 2;
    result.faults.push_back(SweepFault("output", output.string(), text, FaultForm::kText));
    return result;
  }
  const std::lock_guard<std::mutex> lock(JobMutex());
  std::error_code ec;
  const bool made = !fs::exists(output, ec);
  auto dropOutput = [&] {
    std::error_code removed;
    if (made) fs::remove_all(output, removed);
  };
  if (!fs::create_directories(output, ec) && ec) {
    result.status = 2;
    result.faults.push_back(SweepFault("output", output.string(),
                                       output.string() + ": cannot be made: " + ec.message(),
                                       FaultForm::kText));
    return result;
  }

  // The project, loaded and checked once, as the first factor's job sees it.
  Description first = description.job;
  first.startFolder = start;
  first.factor = description.factors.front();
  first.dryRun = true;  // the history entry is each job's
  first.output = output / FactorFolderName(description.factors.front());
  zecli::JobInputs inputs;
  // The jobs run in processes forked from this one, where no thread but the
  // forking one goes on: each reads its own costs as loaded.
  inputs.readsCostsAhead = false;
  Result checked;
  try {
    if (!zecli::CheckInputs(first, inputs, result.faults)) {
      dropOutput();
      result.status = inputs.faultStatus;  // 1 when another job holds the project's lock
      return result;
    }
  } catch (const std::exception& e) {
    dropOutput();
    result.status = 1;
    result.faults.push_back(SweepFault("", "", e.what(), FaultForm::kText));
    return result;
  }
  // The project's hash, which every job's record gives, is made here once,
  // and the unit system read: waited for, their threads are done before
  // any fork.
  if (inputs.projectSha256.valid()) inputs.projectSha256.wait();
  if (inputs.unitsRead.valid()) inputs.unitsRead.wait();
  TakeInputs(inputs, checked);
  result.projectName = checked.projectName;
  result.scenarioName = checked.scenarioName;
  result.findings = checked.findings;
  result.warnings = checked.warnings;
  const bool findings = std::any_of(result.findings.begin(), result.findings.end(),
                                    [](const Finding& finding) { return !finding.unreached; });
  if (description.job.strict && findings) {
    dropOutput();
    result.status = 3;
    return result;
  }
  // The lock CheckInputs took on the project's folder is held for all the
  // jobs, which then take none of their own. The model's writes go to each
  // child's own pages; the parent's copy stays as loaded.
  const std::size_t count = description.factors.size();
  result.jobs = description.jobs ? description.jobs : process_cpu_count();
  result.jobs = static_cast<unsigned>(std::min<std::size_t>(result.jobs, count));
  result.runs.resize(count);
  for (std::size_t i = 0; i < count; ++i) result.runs[i].factor = description.factors[i];
  const unsigned cpuShare = std::max(1u, process_cpu_count() / result.jobs);
  std::fflush(nullptr);  // nothing buffered is written twice
  RunInChildren(
      count, result.jobs,
      [&](std::size_t i) {
        return RunFactor(description, output, description.factors[i], inputs, cpuShare);
      },
      [&](std::size_t i, ChildEnd end) {
        FactorRun& run = result.runs[i];
        const std::string failure = end.Failure();
        FactorRun told;
        told.factor = run.factor;
        if (failure.empty() && Unpack(end.answer, told)) {
          run = std::move(told);
        } else {
          run.status = 1;
          run.reason =
              failure.empty() ? "the job ended without its result" : "the job's process " + failure;
        }
        RemoveFactorFolder(output, FactorFolderName(run.factor),
                           description.keep && run.status == 0);
        if (sinks.factorDone) sinks.factorDone(run);
      });

  result.curves = Curves(result.runs);
  result.status = std::all_of(result.runs.begin(), result.runs.end(),
                              [](const FactorRun& run) { return run.status == 0; })
                      ? 0
                      : 1;
  std::string title =
      result.projectName + " / " + result.scenarioName + ": cost against capacity factor";
  if (!WriteText(output / "curve.csv", CurveCsv(result.runs), &text) ||
      !WriteText(output / "curve.svg", CurveSvg(result.curves, title), &text)) {
    result.status = 1;
    result.faults.push_back(SweepFault("output", output.string(), text, FaultForm::kText));
  }
  result.record = Record(description, inputs, result);
  if (!WriteText(output / "sweep.json", result.record, &text)) {
    result.status = 1;
    result.faults.push_back(SweepFault("output", output.string(), text, FaultForm::kText));
  }
  return result;
}

}  // namespace zejob
