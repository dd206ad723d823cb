#include "area_factors.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <set>

#include "textnum32.h"
#include "values.h"

namespace zecli {

namespace {

std::string Shown(const std::string& name) {
  constexpr std::size_t kShown = 40;
  return name.size() <= kShown ? name : name.substr(0, kShown) + "...";
}

// The checks every list of factors must pass, wherever it came from.
bool CheckFactors(const std::vector<AreaFactor>& factors, const std::string& source,
                  std::string* fault) {
  const std::string prefix = source.empty() ? std::string() : source + ": ";
  if (factors.size() > kMaxAreaFactors) {
    *fault = prefix + std::to_string(factors.size()) + " area factors; at most " +
             std::to_string(kMaxAreaFactors) + " are allowed";
    return false;
  }
  std::set<std::string> seen;
  for (const auto& factor : factors) {
    if (factor.name.empty()) {
      *fault = prefix + "an area name is empty";
      return false;
    }
    // The module's record ends a name at its first NUL, which would then
    // match an area that this name does not.
    const auto nul = factor.name.find('\0');
    if (nul != std::string::npos) {
      *fault = prefix + "the area name \"" + Shown(factor.name.substr(0, nul)) +
               "\\u0000...\" holds a NUL character";
      return false;
    }
    if (factor.name.size() > kMaxAreaNameLength) {
      *fault = prefix + "the area name \"" + Shown(factor.name) + "\" is longer than " +
               std::to_string(kMaxAreaNameLength) + " characters";
      return false;
    }
    if (!seen.insert(factor.name).second) {
      *fault = prefix + "the area \"" + factor.name + "\" is given twice";
      return false;
    }
  }
  return true;
}

// A JSON percent: a whole number above 0, written 150 or 150.0.
bool ReadJsonPercent(const nlohmann::ordered_json& value, std::int32_t& percent) {
  if (!value.is_number()) return false;
  const double number = value.get<double>();
  if (!(number > 0) || number > 2147483647.0 || std::floor(number) != number) return false;
  percent = static_cast<std::int32_t>(number);
  return true;
}

}  // namespace

bool CheckAreaFactors(const std::vector<AreaFactor>& factors, std::string* fault) {
  return CheckFactors(factors, "", fault);
}

bool ReadAreaFactorsFile(const std::string& path, std::vector<AreaFactor>& factors,
                         std::string* fault) {
  factors.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    *fault = path + (std::filesystem::exists(path, ec) ? ": not a file" : ": no such file");
    return false;
  }
  std::string text;
  if (ffile_read_text(path.c_str(), &text) != 0) {
    *fault = path + ": cannot be read";
    return false;
  }

  // nlohmann keeps the last of two equal keys; the callback sees them all.
  std::set<std::string> keys;
  std::string twice;
  const auto noteKeys = [&](int depth, nlohmann::ordered_json::parse_event_t event,
                            nlohmann::ordered_json& parsed) {
    if (depth == 1 && event == nlohmann::ordered_json::parse_event_t::key && parsed.is_string() &&
        !keys.insert(parsed.get<std::string>()).second && twice.empty()) {
      twice = parsed.get<std::string>();
    }
    return true;
  };
  nlohmann::ordered_json object;
  try {
    object = nlohmann::ordered_json::parse(text, noteKeys);
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    const auto bracket = what.find("] ");
    if (bracket != std::string::npos) what = what.substr(bracket + 2);
    *fault = path + ": not JSON: " + what;
    return false;
  }
  if (!object.is_object()) {
    *fault = path + ": not a JSON object of area names and percents";
    return false;
  }
  if (!twice.empty()) {
    *fault = path + ": the area \"" + twice + "\" is given twice";
    return false;
  }
  for (const auto& [name, value] : object.items()) {
    AreaFactor factor{name, 0};
    if (!ReadJsonPercent(value, factor.percent)) {
      *fault = path + ": \"" + Shown(name) + "\": the percent must be a whole number above 0";
      return false;
    }
    factors.push_back(std::move(factor));
  }
  return CheckFactors(factors, path, fault);
}

}  // namespace zecli
