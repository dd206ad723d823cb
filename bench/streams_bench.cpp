// Micro-benchmarks of the stream passes and the standard voltage lookup: the
// time per stream should stay flat as the number of streams grows (the
// simulator case objects are found by a hashed lookup), and a voltage lookup
// costs a binary search.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "VLT1.h"
#include "ze_scale.h"
#include "zeapi.h"

namespace {

namespace fs = std::filesystem;

// A project of n process streams, n simulator streams each naming its own
// case object, and n raw material entries.
std::string StreamsProject(long n) {
  nlohmann::json streams = nlohmann::json::array();
  nlohmann::json objects = nlohmann::json::array();
  nlohmann::json entries = nlohmann::json::array();
  const nlohmann::json flow = {{"value", 1000}, {"units", "LB/H"}};
  for (long i = 0; i < n; ++i) {
    const std::string id = std::to_string(i);
    streams.push_back({{"name", "S-" + id},
                       {"attributes", {{"Total Mass Flow", flow}, {"Liquid Mass Flow", flow}}}});
    streams.push_back(
        {{"name", "SIM-" + id}, {"class", 3005}, {"attributes", {{"Type", "B" + id}}}});
    objects.push_back(
        {{"name", "B" + id}, {"class", 705}, {"attributes", {{"Total Mass Flow", flow}}}});
    entries.push_back(
        {{"name", "FEED " + id}, {"attributes", {{"Rate", 200}, {"Description", "Feed " + id}}}});
  }
  return nlohmann::json{
      {"format", "ze-project 1"},
      {"project", "PLANT"},
      {"scenario", "BASE"},
      {"streams", streams},
      {"simulator_cases", {{{"name", "Run1"}, {"type", 4}, {"objects", objects}}}},
      {"configurations", {{{"class", 1805}, {"entries", entries}}}}}
      .dump();
}

// The job's files (rules, reports) in a folder of its own.
const fs::path& WorkFolder() {
  static const fs::path folder = [] {
    fs::path path = fs::temp_directory_path() / ("ze-bench-streams-" + std::to_string(::getpid()));
    fs::create_directories(path);
    std::ofstream(path / "rules.txt") << "[AREA]\n";
    fs::current_path(path);
    return path;
  }();
  return folder;
}

void BM_ScaleStreamsAndRates(benchmark::State& state) {
  const fs::path folder = WorkFolder();
  auto project = CzeProject::FromJson(StreamsProject(state.range(0)), "streams.json", nullptr);
  CzeScale ctx("PLANT", "BASE", (folder / "rules.txt").c_str(), "", (folder / "scale.rep").c_str(),
               0, project.get());
  ctx.m_bReport = 0;  // the report's growth over many iterations is not the pass
  for (auto _ : state) {
    ctx.ScaleStreams(1.001);
    ctx.ScaleRawAndProd(1.001);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScaleStreamsAndRates)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_StdVoltage(benchmark::State& state) {
  CStrList voltages;
  if (state.range(0) != 0) voltages.AppendList("400, 230, 690, 3300, 11000, 33000", 0);
  double voltage = 100;
  for (auto _ : state) {
    double standard = 0;
    VLT_GetStdVoltage("60", voltage, "50", &standard, "V", voltages);
    benchmark::DoNotOptimize(standard);
    voltage = voltage > 100000 ? 100 : voltage * 1.37;
  }
}
BENCHMARK(BM_StdVoltage)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
