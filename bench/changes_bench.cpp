// The change table of a job on a generated plant (plant.h) after one scaling
// pass at factor 1.5: every row found and written (to /dev/null), and the
// rules check's walk of the same project.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "change_table.h"
#include "changes.h"
#include "keydata32.h"
#include "plant.h"
#include "rules_check.h"
#include "ze_scale.h"
#include "zeapi.h"

namespace {

namespace fs = std::filesystem;

constexpr long kComponents = 2000;

// The plant, scaled once in a folder of its own (the module reads projinfo
// in the current folder).
struct ScaledPlant {
  ScaledPlant() {
    const fs::path source = ZE_SOURCE_DIR;
    folder = fs::temp_directory_path() / ("ze-bench-changes-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::copy_file(source / "examples/plant/projinfo", folder / "projinfo",
                  fs::copy_options::overwrite_existing);
    rules = (source / "examples/plant/rules.txt").string();
    fs::current_path(folder);
    project = CzeProject::FromJson(GeneratePlant(source / "examples/plant", kComponents),
                                   "plant.json", nullptr);
    CzeScale scale("PLANT", "BASE", rules.c_str(), "", (folder / "scale.rep").c_str(), 0,
                   project.get());
    scale.Scale(1.5, 1, 1, "60", "60", 1, CStrList(), 0);
  }
  fs::path folder;
  std::string rules;
  std::unique_ptr<CzeProject> project;
};

const ScaledPlant& Plant() {
  static const ScaledPlant plant;
  return plant;
}

void BM_ChangeTable(benchmark::State& state) {
  const ScaledPlant& plant = Plant();
  zecli::JobSettings settings;
  settings.factorOf = [](const std::string&) { return std::optional<double>(1.5); };
  settings.csvLines = true;  // as a job writing scale.csv
  _ze_ld_31(plant.rules.c_str());
  std::int64_t rows = 0;
  for (auto _ : state) {
    zecli::ChangeTableWriter table("/dev/null", zecli::ChangesFormat::Csv);
    zecli::ChangeTally tally;
    zecli::FindChanges(plant.project->JsonView(true), plant.project->JsonView(false), plant.rules,
                       settings, [&](const zecli::ChangeRow& row) {
                         table.Write(row);
                         tally.Add(row);
                         ++rows;
                       });
    std::string fault;
    if (!table.Close(&fault)) state.SkipWithError(fault.c_str());
  }
  _ze_ld_34(plant.rules.c_str());
  state.SetItemsProcessed(rows);
}
BENCHMARK(BM_ChangeTable)->Unit(benchmark::kMillisecond);

void BM_RulesCheck(benchmark::State& state) {
  const ScaledPlant& plant = Plant();
  _ze_ld_31(plant.rules.c_str());
  for (auto _ : state) {
    benchmark::DoNotOptimize(zecli::CheckRules(plant.rules, plant.project->JsonView(true)));
  }
  _ze_ld_34(plant.rules.c_str());
}
BENCHMARK(BM_RulesCheck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
