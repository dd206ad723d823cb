#include "run_record.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <system_error>

#include "paths.h"
#include "project_tree.h"
#include "textnum32.h"
#include "values.h"

namespace zecli {

namespace {

constexpr const char* kHistoryMember = "scaling_history";

Json Factors(const JobInputs& inputs) {
  if (inputs.factor) return *inputs.factor;
  Json factors = Json::object();
  for (const auto& factor : inputs.areaFactors) factors[factor.name] = factor.percent;
  return factors;
}

std::string FactorText(const Json& entry) {
  if (entry.contains("factor") && entry["factor"].is_number()) {
    return "factor " + ShownNumber(entry["factor"].get<double>());
  }
  if (entry.contains("area_factors") && entry["area_factors"].is_object()) {
    std::string text = "area factors";
    const char* separator = " ";
    for (const auto& [name, percent] : entry["area_factors"].items()) {
      text += separator + ("\"" + name + "\" " + percent.dump() + "%");
      separator = ", ";
    }
    return text;
  }
  return "an unknown factor";
}

}  // namespace

std::string IsoTime(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

namespace {

// The SHA-256 of bytes handed in pieces, in lower-case hex.
class Sha256 {
 public:
  Sha256() : m_context(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    m_good = m_context && EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) == 1;
  }
  void Add(std::string_view bytes) {
    m_good = m_good && EVP_DigestUpdate(m_context.get(), bytes.data(), bytes.size()) == 1;
  }
  std::optional<std::string> Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!m_good || EVP_DigestFinal_ex(m_context.get(), digest, &length) != 1) return std::nullopt;
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", digest[i]);
      hex += pair;
    }
    return hex;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_context;
  bool m_good = false;
};

}  // namespace

std::optional<std::string> Sha256Of(std::string_view bytes) {
  Sha256 hash;
  hash.Add(bytes);
  return hash.Hex();
}

std::optional<std::string> FileSha256(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  Sha256 hash;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    hash.Add(std::string_view(buffer, static_cast<std::size_t>(in.gcount())));
    if (in.eof()) break;
  }
  if (in.bad()) return std::nullopt;
  return hash.Hex();
}

Json HistoryEntry(const Description& options, const JobInputs& inputs) {
  Json entry = Json::object();
  entry["time"] = IsoTime(inputs.startTime);
  entry["program"] =
      options.program.empty() ? std::string("ze-scale ") + ZE_SCALE_VERSION : options.program;
  entry["rules"] = inputs.rulesFile.string();
  entry["rules_sha256"] = inputs.rulesSha256;
  entry[inputs.factor ? "factor" : "area_factors"] = Factors(inputs);
  entry["cm"] = inputs.cm;
  entry["mm"] = inputs.mm;
  // The frequencies are checked to be 50 or 60: numbers, as the factors.
  entry["from_hz"] = std::atoi(options.fromHz.c_str());
  entry["to_hz"] = std::atoi(options.toHz.c_str());
  return entry;
}

std::string EarlierScalingWarning(const View& project, std::optional<double> factor) {
  const Json history = TreeOf(project.Find(kHistoryMember));
  if (!history.is_array() || history.empty()) return {};
  // One line however long the history: the count of earlier jobs, the
  // factor they come to together (when each had one factor), and the last.
  std::size_t jobs = 0;
  double combined = 1;
  bool single = true;
  const Json* last = nullptr;
  const Json* lastRelocation = nullptr;
  for (const auto& entry : history) {
    if (!entry.is_object()) continue;
    ++jobs;
    last = &entry;
    if (entry.contains("factor") && entry["factor"].is_number()) {
      combined *= entry["factor"].get<double>();
      if (entry["factor"].get<double>() == 1) lastRelocation = &entry;
    } else {
      single = false;
    }
  }
  if (last == nullptr) return {};
  const auto timeOf = [](const Json& entry) {
    return entry.contains("time") && entry["time"].is_string() ? entry["time"].get<std::string>()
                                                               : std::string("an unknown date");
  };
  std::string told = FactorText(*last) + " on " + timeOf(*last);
  if (jobs > 1) {
    told = (single ? "the factors multiply to " + ShownNumber(combined) + "; " : std::string()) +
           "the last: " + told;
  }
  std::string line =
      "this project was scaled " +
      (jobs > 1 ? std::to_string(jobs) + " times before (" : std::string("before (")) + told +
      "); ";
  if (factor && *factor == 1) {
    // A relocation resizes nothing: what repeats is the relocation itself.
    if (lastRelocation != nullptr) {
      return line + "it was relocated already (factor 1 on " + timeOf(*lastRelocation) +
             "): this job relocates it again, the MM factor applied to the labour hours once "
             "more";
    }
    return line + "this job relocates the scaled values";
  }
  if (factor && single) {
    return line + "this job scales the scaled values again: with this factor of " +
           ShownNumber(*factor) + " the project comes to " + ShownNumber(combined * *factor) +
           " times its first size";
  }
  return line + "this job scales the scaled values again, so the factors multiply";
}

bool CheckHistory(const View& project, const std::filesystem::path& file, std::string* fault) {
  const View history = project.Find(kHistoryMember);
  if (!history.Exists() || history.IsArray()) return true;
  *fault = file.string() + ": " + kHistoryMember +
           ": expected an array (the jobs that scaled the project), as a job adds to it";
  return false;
}

namespace {

bool HashesWhileLoading() { return process_cpu_count() < 2; }

}  // namespace

std::function<void(std::string_view bytes)> ProjectSha256Reader(JobInputs& inputs) {
  if (!HashesWhileLoading()) return {};
  return [&inputs](std::string_view bytes) {
    std::promise<std::optional<std::string>> made;
    made.set_value(Sha256Of(bytes));
    inputs.projectSha256 = made.get_future().share();
  };
}

void AfterProjectLoad(JobInputs& inputs) {
  if (inputs.projectSha256.valid()) return;
  if (!HashesWhileLoading()) {
    try {
      inputs.projectSha256 = std::async(std::launch::async, FileSha256, inputs.projectFile).share();
      return;
    } catch (const std::system_error&) {
      // No thread: made when asked for.
    }
  }
  inputs.projectSha256 = std::async(std::launch::deferred, FileSha256, inputs.projectFile).share();
}

bool AddHistoryEntry(CzeProject& project, const Json& entry) {
  // Texts that are not UTF-8 (a file name on the command line) are written
  // with U+FFFD rather than refused.
  return project.AppendJson(kHistoryMember,
                            entry.dump(-1, ' ', false, Json::error_handler_t::replace)) != 0;
}

bool WriteRunRecord(const std::filesystem::path& file, const Description& options,
                    const JobInputs& inputs, JobOutcome& outcome, std::string* fault) {
  Json record = HistoryEntry(options, inputs);
  record["command_line"] = options.commandLine;
  record["version"] = ZE_SCALE_VERSION;
  record["working_folder"] = inputs.startFolder.string();
  record["project"] = inputs.projectFile.string();
  // The inputs' hashes, as the job read them: the first writing of the
  // record is before the save.
  if (outcome.inputHashes.is_null()) {
    const auto shown = [](const std::optional<std::string>& sha) {
      return sha ? Json(*sha) : Json(nullptr);
    };
    const auto hash = [&shown](const std::filesystem::path& file) {
      return shown(FileSha256(file));
    };
    outcome.inputHashes = Json::object();
    // The project's hash was made as the job loaded it (see
    // ProjectSha256Reader).
    outcome.inputHashes["project_sha256"] =
        inputs.projectSha256.valid() ? shown(inputs.projectSha256.get()) : hash(inputs.projectFile);
    outcome.inputHashes["projinfo"] = inputs.projinfo.string();
    outcome.inputHashes["projinfo_sha256"] = hash(inputs.projinfo);
    outcome.inputHashes["card_limits_sha256"] =
        inputs.cardLimitsFile ? hash(*inputs.cardLimitsFile) : Json(nullptr);
  }
  for (const auto& [name, value] : outcome.inputHashes.items()) record[name] = value;
  record["job_folder"] = inputs.jobFolder.string();
  record["voltages"] = inputs.voltages;
  record["electrical"] = options.electrical;
  record["wire_size_units"] = inputs.wireSizeUnits;
  record["cards"] = inputs.cardAttributes;
  record["area_cards"] = inputs.areaCardAttributes;
  record["card_limits"] =
      inputs.cardLimitsFile ? Json(inputs.cardLimitsFile->string()) : Json(nullptr);
  record["report_switch"] = !options.noReport;
  record["dry_run"] = options.dryRun;
  record["saved"] = outcome.saved;
  record["report"] = inputs.reportFile.string();
  record["error_report"] = outcome.errorFile.string();
  record["change_table"] = inputs.changesFile.string();
  Json counts = Json::object();
  counts["areas_visited"] = outcome.visits.areas;
  counts["components_visited"] = outcome.visits.components;
  counts["error_lines"] = outcome.errorLines;
  counts["card_lists"] = outcome.cards.lists;
  counts["cards"] = outcome.cards.cards;
  const std::pair<const char*, ChangeStatus> statuses[] = {
      {"not_reached", ChangeStatus::NotScaled},      {"scaled", ChangeStatus::Scaled},
      {"held_min", ChangeStatus::HeldMin},           {"held_max", ChangeStatus::HeldMax},
      {"default_added", ChangeStatus::DefaultAdded}, {"deleted", ChangeStatus::Deleted},
      {"relocated", ChangeStatus::Relocated},        {"unchanged", ChangeStatus::Unchanged}};
  for (const auto& [name, status] : statuses) {
    const auto found = outcome.changes.byStatus.find(status);
    counts[name] = found == outcome.changes.byStatus.end() ? 0 : found->second;
  }
  record["counts"] = counts;
  Json costs = Json::array();
  for (const auto& cost : outcome.projectCosts) {
    costs.push_back({{"attribute", cost.attribute},
                     {"currency", cost.currency},
                     {"before", cost.before},
                     {"after", cost.after},
                     {"visited_before", cost.visitedBefore},
                     {"visited_after", cost.visitedAfter}});
  }
  record["cost_totals"] = std::move(costs);

  outcome.runRecord = record.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
  if (const int error = ffile_write_text(file.c_str(), outcome.runRecord); error != 0) {
    *fault = file.string() + ": the run record cannot be written: " + std::strerror(error);
    return false;
  }
  return true;
}

}  // namespace zecli
