// Micro-benchmarks of the project model and the module on a generated plant
// (plant.h): load, save, one scaling pass, the units conversion, and the two
// streaming JSON readers the model could be built on, each walking every
// value of the same file.
#include <benchmark/benchmark.h>
#include <rapidjson/reader.h>
#include <simdjson.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "measure32.h"
#include "plant.h"
#include "ze_scale.h"
#include "zeapi.h"

namespace {

namespace fs = std::filesystem;

constexpr long kComponents = 2000;

const fs::path& Source() {
  static const fs::path source = ZE_SOURCE_DIR;
  return source;
}

const std::string& PlantText() {
  static const std::string text = GeneratePlant(Source() / "examples/plant", kComponents);
  return text;
}

// A folder of its own with the plant's projinfo and rules, made the current
// folder (the module reads projinfo there, as the host runs it).
const fs::path& WorkFolder() {
  static const fs::path folder = [] {
    fs::path path = fs::temp_directory_path() / ("ze-bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
    fs::copy_file(Source() / "examples/plant/projinfo", path / "projinfo",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(Source() / "examples/plant/rules.txt", path / "rules.txt",
                  fs::copy_options::overwrite_existing);
    fs::current_path(path);
    return path;
  }();
  return folder;
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(PlantText().size()));
}

void BM_Load(benchmark::State& state) {
  for (auto _ : state) {
    auto project = CzeProject::FromJson(PlantText(), "plant.json", nullptr);
    benchmark::DoNotOptimize(project.get());
  }
  SetBytes(state);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  const fs::path path = WorkFolder() / "project.json";
  auto project = CzeProject::FromJson(PlantText(), path.c_str(), nullptr);
  for (auto _ : state) {
    std::string error;
    if (!project->Save(&error)) state.SkipWithError(error.c_str());
  }
  SetBytes(state);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// The save's text alone, made in memory: the writer of the document and,
// where the process may use three CPUs or more, the threads that make the
// long arrays' pieces (taskset sets how many).
void BM_SaveText(benchmark::State& state) {
  auto project = CzeProject::FromJson(PlantText(), "plant.json", nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(project->ToJson());
  SetBytes(state);
}
BENCHMARK(BM_SaveText)->Unit(benchmark::kMillisecond);

void BM_ScalePass(benchmark::State& state) {
  const fs::path folder = WorkFolder();
  for (auto _ : state) {
    state.PauseTiming();
    auto project = CzeProject::FromJson(PlantText(), "plant.json", nullptr);
    state.ResumeTiming();
    {
      CzeScale ctx("PLANT", "BASE", (folder / "rules.txt").c_str(), "",
                   (folder / "scale.rep").c_str(), 0, project.get());
      ctx.Scale(1.5, 1, 1, "60", "60", 1, CStrList(), 0);
    }
    state.PauseTiming();
    project.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ScalePass)->Unit(benchmark::kMillisecond);

// A list of 10000 cards of every component kind (NB32 with the card limits,
// LIB, a Y card and its 1 card), rebuilt and recorded in the report.
void BM_ScaleCards(benchmark::State& state) {
  const fs::path folder = WorkFolder();
  std::ofstream(folder / "card-limits.txt") << "[NB32]\ndiameter = 0.5, 10, , , 15, 250, ,\n";
  auto project = CzeProject::FromJson(PlantText(), "plant.json", nullptr);
  CzeScale ctx("PLANT", "BASE", (folder / "rules.txt").c_str(), "", (folder / "cards.rep").c_str(),
               0, project.get());
  ctx.m_bReport = 1;
  CCardLimits limits((folder / "card-limits.txt").c_str(), "I-P");
  ctx.m_pCardLimits = &limits;
  CStrList cards;
  for (int i = 0; i < 2500; ++i) {
    cards.Append("NB32    4.0 120  CS FEED LINE", 0);
    cards.Append("LIB CW HEADER  250    1800    12", 0);
    cards.Append("Y  AGITATOR DRIVE", 0);
    cards.Append("1  AGITATOR         75.0    1750   6000", 0);
  }
  for (auto _ : state) {
    CzeSlot slot;
    slot.SetValue(cards);
    ctx.ScaleCards(slot, 1.5);
    benchmark::DoNotOptimize(slot);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * cards.GetLength());
  ctx.m_pCardLimits = nullptr;
}
BENCHMARK(BM_ScaleCards)->Unit(benchmark::kMillisecond);

void BM_UnitsConversion(benchmark::State& state) {
  const double in = 12.5;
  for (auto _ : state) {
    double out = 0;
    char message[256] = "";
    units_adjust("FEET", "M", &in, &out, message, "", "b");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_UnitsConversion);

// Counts the values; numbers as their text, as the model reads them.
struct CountingHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, CountingHandler> {
  std::size_t values = 0;
  bool Default() {
    ++values;
    return true;
  }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return Default(); }
};

void BM_ReadRapidJsonIterative(benchmark::State& state) {
  for (auto _ : state) {
    rapidjson::StringStream stream(PlantText().c_str());
    CountingHandler handler;
    rapidjson::Reader reader;
    reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                 rapidjson::kParseValidateEncodingFlag>(stream, handler);
    benchmark::DoNotOptimize(handler.values);
  }
  SetBytes(state);
}
BENCHMARK(BM_ReadRapidJsonIterative)->Unit(benchmark::kMillisecond);

// Every value visited, keys unescaped, numbers' text taken and converted:
// what building the model needs of the parser.
std::size_t Walk(simdjson::ondemand::value value) {
  switch (value.type()) {
    case simdjson::ondemand::json_type::object: {
      std::size_t count = 1;
      for (auto field : value.get_object()) {
        benchmark::DoNotOptimize(field.unescaped_key().value());
        count += Walk(field.value());
      }
      return count;
    }
    case simdjson::ondemand::json_type::array: {
      std::size_t count = 1;
      for (auto element : value.get_array()) count += Walk(element.value());
      return count;
    }
    case simdjson::ondemand::json_type::number:
      benchmark::DoNotOptimize(value.raw_json_token());
      benchmark::DoNotOptimize(value.get_double().value());
      return 1;
    case simdjson::ondemand::json_type::string:
      benchmark::DoNotOptimize(value.get_string().value());
      return 1;
    default:
      benchmark::DoNotOptimize(value.is_null().value());
      return 1;
  }
}

void BM_ReadSimdjsonOnDemand(benchmark::State& state) {
  const simdjson::padded_string padded(PlantText());
  simdjson::ondemand::parser parser;
  for (auto _ : state) {
    auto doc = parser.iterate(padded);
    benchmark::DoNotOptimize(Walk(doc.get_value().value()));
  }
  SetBytes(state);
}
BENCHMARK(BM_ReadSimdjsonOnDemand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
