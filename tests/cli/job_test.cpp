// Jobs run by ze-scale on a copy of the example plant.
#include <nlohmann/json.hpp>

#include <regex>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace zecli_test {
namespace {

using nlohmann::json;

std::vector<std::string> Job(std::vector<std::string> more) {
  std::vector<std::string> args = {"plant", "--rules", "plant/rules.txt"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The lines of a summary before its table by area.
std::string Head(const std::string& out) { return out.substr(0, out.find("By area")); }

// A summary as ze-scale prints it, up to its table by area.
std::string Summary(const std::string& what, int areas, int components, int errors,
                    const std::string& folder, const std::string& project) {
  return "SOLVENT-PLANT / BASE: " + what + "\n" + "  rules:              plant/rules.txt\n" +
         "  areas visited:      " + std::to_string(areas) + "\n" +
         "  components visited: " + std::to_string(components) + "\n" +
         "  error lines:        " + std::to_string(errors) + " (values held at their limits)\n" +
         "  report:             " + folder + "/scale.rep" + "\n" +
         "  error report:       " + folder + "/scaleError.rep" + "\n" +
         "  change table:       " + folder + "/scale.csv" + "\n" +
         "  page:               " + folder + "/scale.html" + "\n" +
         "  run record:         " + folder + "/scale-run.json" + "\n" +
         "  project:            " + project + "\n";
}

// The components of the example plant, all of which a job with one factor
// visits.
constexpr int kPlantComponents = 28;

json LoadJson(const fs::path& file) { return json::parse(zetest::ReadFile(file)); }

// A component of the project by its own name (after the item type code).
const json& Component(const json& project, const std::string& name) {
  for (const auto& area : project.at("areas")) {
    for (const auto& component : area.at("components")) {
      if (component.at("name").get<std::string>().substr(14) == name) return component;
    }
  }
  throw std::runtime_error("no component " + name);
}

// The values of the example held at their template limits at factor 1.5.
const char* const kHeldAtOnePointFive =
    "\nDVT CONE ROOF TK-101 Liquid volume scaled value is beyond limit. Original value   "
    "80000.00 is retained.\n"
    "\nDCP CENTRIF   P-201 Liquid flow rate scaled value is beyond limit. Original value    "
    "2400.00 is retained.\n"
    "\nHE 2 FIXED T SE-302 Heat transfer area scaled value is beyond limit. Original value    "
    "4000.00 is retained.\n"
    "\nCKNOWN COST   X-401 WATER TREATMENT Quoted cost/item scaled value is beyond limit. "
    "Original value is  480000.00 retained.\n";

TEST_F(CliTest, ScalesTheExampleInPlaceAndSavesIt) {
  const Outcome run = Scale(Job({"--factor", "1.5"}));

  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Head(run.out), Summary("scaled by factor 1.5", 4, kPlantComponents, 4, "plant",
                                   "plant/project.json (saved)"));
  const std::string report = zetest::ReadFile(plant / "scale.rep");
  EXPECT_EQ(report.rfind("\n\nProject: SOLVENT-PLANT\nTime: ", 0), 0u) << report.substr(0, 200);
  EXPECT_NE(report.find("\nScale Factor: 150.000000  Percent\nCM:1.000000\nMM:1.000000\n"),
            std::string::npos);
  EXPECT_EQ(zetest::ReadFile(plant / "scaleError.rep"), kHeldAtOnePointFive);

  const json saved = LoadJson(plant / "project.json");
  const json& main = Component(saved, "CW-401");
  EXPECT_EQ(main.at("attributes").at("CpBuriedConfiguration"), "TYPE 2");
  EXPECT_EQ(main.at("attributes").at("CpPipeDiameter").at("value"), 16);
  EXPECT_FALSE(Component(saved, "TK-101").at("attributes").contains("CpEquipmentWeight"));
}

// The simulator case is found by the project and scenario names that
// ze-scale hands to the module, as project.json gives them.
TEST_F(CliTest, StreamsOfTheSimulatorCaseAreScaled) {
  const Outcome run = Scale(Job({"--factor", "1.5", "--dry-run", "--output", "out"}));

  ASSERT_EQ(run.status, 0) << run.err;
  const std::string report = zetest::ReadFile(work / "out" / "scale.rep");
  EXPECT_NE(report.find("\n\nAll Streams\n\nStream|S-101 CRUDE FEED"), std::string::npos);
  EXPECT_NE(report.find("\n\nSimulator Streams\n\nStream|T-301"), std::string::npos);
  EXPECT_NE(report.find("\n\nSystem/Simulator Streams\n\nStream|CW SYSTEM"), std::string::npos);
  // A raw material is recorded by its description and its rate before scaling.
  EXPECT_NE(report.find("\nRaw Material|Crude acetone from the storage farm|Rate|52000.000000"),
            std::string::npos);
}

// Without --output a dry run writes into a new folder of its own and leaves
// the project's folder exactly as it was.
TEST_F(CliTest, DryRunWritesTheReportsAndLeavesTheProjectAsItWas) {
  const auto before = Snapshot(plant);

  const Outcome run = Scale(Job({"--factor", "1.5", "--dry-run", "--timings"}));

  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Snapshot(plant), before);
  const std::regex told(
      "\nThe dry run ran on a copy in (/[^\n]*/ze-scale-dry-run-[^/\n]+)/, where "
      "its reports are; plant is left as it was\\.\n");
  std::smatch folder;
  ASSERT_TRUE(std::regex_search(run.out, folder, told)) << run.out;
  const fs::path dry = folder[1].str();
  EXPECT_EQ(dry.parent_path(), work);  // TMPDIR of the test
  EXPECT_NE(run.out.find("\n  report:             " + dry.filename().string() + "/scale.rep\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(std::regex_search(
      Head(run.out),
      std::regex("\n  timings: +load [0-9.]+ s, scaling [0-9.]+ s, save [0-9.]+ s, page and "
                 "workbook [0-9.]+ s\n")))
      << run.out;
  EXPECT_EQ(zetest::ReadFile(dry / "scaleError.rep"), kHeldAtOnePointFive);
  EXPECT_EQ(zetest::ReadFile(dry / "scale.rep").rfind("\n\nProject: SOLVENT-PLANT\n", 0), 0u);
  EXPECT_FALSE(fs::exists(dry / "project.json"));  // not saved: no copy is left there
}

TEST_F(CliTest, OutputRunsOnACopyAndLeavesTheSourceUntouched) {
  const auto before = Snapshot(plant);

  // Relative paths are taken from the folder ze-scale starts in.
  const Outcome run = Scale(Job({"-f", "1.5", "--output", "runs/x1.5", "--report", "x1.5.rep"}));

  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Snapshot(plant), before);
  const fs::path out = work / "runs" / "x1.5";
  EXPECT_EQ(zetest::ReadFile(out / "projinfo"), zetest::ReadFile(plant / "projinfo"));
  EXPECT_EQ(zetest::ReadFile(out / "scaleError.rep"), kHeldAtOnePointFive);
  EXPECT_EQ(zetest::ReadFile(work / "x1.5.rep").rfind("\n\nProject: SOLVENT-PLANT\n", 0), 0u);
  EXPECT_FALSE(fs::exists(out / "scale.rep"));
  EXPECT_NE(zetest::ReadFile(out / "project.json"), zetest::ReadFile(plant / "project.json"));
  EXPECT_EQ(Head(run.out),
            "SOLVENT-PLANT / BASE: scaled by factor 1.5\n"
            "  rules:              plant/rules.txt\n"
            "  areas visited:      4\n"
            "  components visited: " +
                std::to_string(kPlantComponents) + "\n" +
                "  error lines:        4 (values held at their limits)\n"
                "  report:             x1.5.rep\n"
                "  error report:       runs/x1.5/scaleError.rep\n"
                "  change table:       runs/x1.5/scale.csv\n"
                "  page:               runs/x1.5/scale.html\n"
                "  run record:         runs/x1.5/scale-run.json\n"
                "  project:            runs/x1.5/project.json (saved)\n");
}

// The project's copy in an output folder: the saved project where the job
// saves, the project's bytes where it does not (a dry run), either way with
// the permissions of the project file.
TEST_F(CliTest, TheOutputFolderHoldsTheProjectWithItsPermissions) {
  fs::permissions(plant / "project.json", static_cast<fs::perms>(0640));
  const std::string source = zetest::ReadFile(plant / "project.json");

  const Outcome dry = Scale(Job({"-f", "1.5", "--dry-run", "--output", "dry", "-q"}));
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(zetest::ReadFile(work / "dry" / "project.json"), source);
  EXPECT_EQ(fs::status(work / "dry" / "project.json").permissions(), static_cast<fs::perms>(0640));

  const Outcome saved = Scale(Job({"-f", "1.5", "--output", "saved", "-q"}));
  ASSERT_EQ(saved.status, 0) << saved.err;
  const json project = LoadJson(work / "saved" / "project.json");
  EXPECT_EQ(Component(project, "CW-401").at("attributes").at("CpPipeDiameter").at("value"), 16);
  EXPECT_EQ(fs::status(work / "saved" / "project.json").permissions(),
            static_cast<fs::perms>(0640));
  EXPECT_EQ(zetest::ReadFile(plant / "project.json"), source);
}

TEST_F(CliTest, FactorOneRelocatesWithTheMmFactor) {
  const Outcome run = Scale(Job({"--factor", "1", "--mm", "1.15", "--output", "reloc"}));

  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path out = work / "reloc";
  EXPECT_EQ(Head(run.out), Summary("relocated (factor 1)", 4, kPlantComponents, 0, "reloc",
                                   "reloc/project.json (saved)"));
  EXPECT_NE(zetest::ReadFile(out / "scale.rep")
                .find("\nScale Factor: 100.000000  Percent\n"
                      "CM:1.000000\nMM:1.150000\n"),
            std::string::npos);
  EXPECT_EQ(zetest::ReadFile(out / "scaleError.rep"), "");
  const json saved = LoadJson(out / "project.json");
  const json& tank = Component(saved, "TK-101").at("attributes");
  EXPECT_EQ(tank.at("CpLaborHours").at("value"), 1610);
  EXPECT_EQ(tank.at("CpLiquidVolume").at("value"), 80000);
}

TEST_F(CliTest, AreaFactorsVisitOnlyTheAreasNamed) {
  zetest::WriteFile(work / "factors.json", R"({"AREA    REACTION": 150})");
  const std::vector<std::vector<std::string>> ways = {
      Job({"--area-factor", "AREA    REACTION=150", "--output", "out"}),
      Job({"--area-factors", "factors.json", "--output", "out"}),
  };
  for (const auto& args : ways) {
    SCOPED_TRACE(args[3]);
    fs::remove_all(work / "out");
    const Outcome run = Scale(args);

    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path out = work / "out";
    EXPECT_EQ(Head(run.out), Summary("scaled by area factors (1 given)", 1, 6, 1, "out",
                                     "out/project.json (saved)"));
    const std::string report = zetest::ReadFile(out / "scale.rep");
    EXPECT_NE(report.find("\n\nArea|AREA    REACTION\n\nScale Factor: 150.000000  Percent\n\n"),
              std::string::npos);
    EXPECT_EQ(report.find("Area|AREA    FEED PREPARATION"), std::string::npos);
  }
}

TEST_F(CliTest, EmptyAreaFactorsFileVisitsNoArea) {
  zetest::WriteFile(work / "factors.json", "{}");

  const Outcome run = Scale(Job({"--area-factors", "factors.json", "--dry-run", "-o", "out"}));

  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Head(run.out), Summary("scaled by area factors (0 given) (dry run)", 0, 0, 0, "out",
                                   "out/project.json (not saved: --dry-run)"));
  EXPECT_EQ(zetest::ReadFile(work / "out" / "scale.rep").find("\nArea|"), std::string::npos);
}

// What a dry run leaves in DIR of the project folder is its copy, byte for
// byte.
TEST_F(CliTest, ADryRunsOutputFolderHoldsTheProjectAsItWas) {
  const Outcome run = Scale(Job({"-f", "1.5", "--dry-run", "-o", "out"}));

  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* file : {"project.json", "projinfo"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(zetest::ReadFile(work / "out" / file), zetest::ReadFile(plant / file));
  }
}

TEST_F(CliTest, OutputFolderMayEndInASeparator) {
  const Outcome run = Scale(Job({"-f", "1.5", "--output", "out/"}));

  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Head(run.out), Summary("scaled by factor 1.5", 4, kPlantComponents, 4, "out",
                                   "out/project.json (saved)"));
  EXPECT_EQ(zetest::ReadFile(work / "out" / "scaleError.rep"), kHeldAtOnePointFive);
}

TEST_F(CliTest, AreaFactorForNoAreaIsRefusedWithTheClosestName) {
  const auto before = Snapshot(work);
  const Outcome run = Scale(Job({"-a", "AREA    REACTON=150", "--dry-run"}));

  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "ze-scale: --area-factor: no area \"AREA    REACTON\" in " +
                         (plant / "project.json").string() +
                         " (did you mean \"AREA    REACTION\"?); ze-scale --list-areas PROJECT "
                         "lists the area names\n");
  EXPECT_EQ(Snapshot(work), before);  // no dry-run folder either
}

TEST_F(CliTest, ListAreasQuotesEachNameWithItsComponents) {
  const Outcome run = Scale({"--list-areas", "plant"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "\"AREA    FEED PREPARATION\"  6 components\n"
            "\"AREA    REACTION\"  6 components\n"
            "\"AREA    SEPARATION\"  8 components\n"
            "\"AREA    UTILITIES\"  8 components\n");
  EXPECT_EQ(Scale({"--list-areas", "nowhere"}).status, 2);
}

TEST_F(CliTest, ShowErrorsListsTheValuesHeldAtTheirLimits) {
  const Outcome run = Scale(Job({"-f", "1.5", "--dry-run", "--show-errors"}));

  ASSERT_EQ(run.status, 0) << run.err;
  const auto list = run.out.find("Values held at their limits:\n");
  ASSERT_NE(list, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(list),
            "Values held at their limits:\n"
            "  1. DVT CONE ROOF TK-101 Liquid volume scaled value is beyond limit. Original value"
            "   80000.00 is retained.\n"
            "  2. DCP CENTRIF   P-201 Liquid flow rate scaled value is beyond limit. Original "
            "value    2400.00 is retained.\n"
            "  3. HE 2 FIXED T SE-302 Heat transfer area scaled value is beyond limit. Original "
            "value    4000.00 is retained.\n"
            "  4. CKNOWN COST   X-401 WATER TREATMENT Quoted cost/item scaled value is beyond "
            "limit. Original value is  480000.00 retained.\n"
            "Limits kept (from the change table):\n"
            "  DVT CONE ROOF TK-101 CpLiquidVolume: the law gave 120000, above the maximum 99999; "
            "80000 kept (held-max)\n"
            "  DCP CENTRIF   P-201 CpLiquidFlowRate: the law gave 3600, above the maximum 3000; "
            "2400 kept (held-max)\n"
            "  HE 2 FIXED T SE-302 CpHeatTransferArea: the law gave 6000, above the maximum 5000; "
            "4000 kept (held-max)\n"
            "  CKNOWN COST   X-401 WATER TREATMENT CpQuotedCost: the law gave 600000, above the "
            "maximum 550000; 480000 kept (held-max)\n");
}

TEST_F(CliTest, NoReportLeavesBothReportsEmpty) {
  const Outcome run = Scale(Job({"-f", "1.5", "--no-report"}));

  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(zetest::ReadFile(plant / "scale.rep"), "");
  EXPECT_EQ(zetest::ReadFile(plant / "scaleError.rep"), "");
  EXPECT_NE(run.out.find("\n  error lines:        0 (values held at their limits)\n  report:       "
                         "      plant/scale.rep "
                         "(empty: --no-report)\n"),
            std::string::npos)
      << run.out;
}

TEST_F(CliTest, ModuleMessagesReachStandardError) {
  fs::remove(plant / "projinfo");

  const Outcome run = Scale(Job({"-f", "1.5", "--dry-run"}));

  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
            "ze-scale: File: projinfo cannot be opened\n");
}

}  // namespace
}  // namespace zecli_test
