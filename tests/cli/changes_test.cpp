// The change table and the summary by area of a job.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace zecli_test {
namespace {

// One area (its name holds a comma and a quote) with a pump whose values meet
// each status, and a mixer that no section reaches, whose cost stays.
const char kProject[] = R"({
  "project": "P", "scenario": "S",
  "areas": [ { "name": "AREA    WEST, \"OLD\"",
    "attributes": { "CpAreaLength": { "value": 100, "units": "FEET" } },
    "components": [
      { "name": "DCP CENTRIF   P-1", "template": "PUMP",
        "attributes": { "CpLiquidFlowRate": { "value": 100, "units": "GPM" },
                        "CpDriverPower": { "value": 60, "units": "HP" },
                        "CpWeight": { "value": 900, "units": "LB" },
                        "CpSpeed": { "value": 1800, "units": "RPM" },
                        "CpTotalCost": { "value": 1000, "units": "USD" },
                        "CpLaborHours": { "value": 100, "units": "HOURS" } } },
      { "name": "DAG MIXER     M-1",
        "attributes": { "CpTotalCost": { "value": 250, "units": "USD" } } } ] } ],
  "templates": [ { "name": "PUMP", "slots": {
      "CpLiquidFlowRate": { "Units": "GPM", "Max": "150" },
      "CpDriverPower": { "Units": "HP", "Min": "50" },
      "CpHeight": { "Units": "FEET", "Default": "10" } } } ]
})";

const char kRules[] =
    "[AREA]\nCpAreaLength = 0.5\n"
    "[CP]\nCpLiquidFlowRate = 1\nCpDriverPower = -1\nCpHeight = 1\nCpWeight = _delete_\n"
    "CpSpeed = 0\nCpTotalCost = 0.6\nCpLaborHours = 0.6\n";

class ChangesTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    fs::create_directory(work / "small");
    zetest::WriteFile(work / "small" / "project.json", kProject);
    zetest::WriteFile(work / "rules.txt", kRules);
  }
};

TEST_F(ChangesTest, EveryVisitedAttributeHasARowWithItsStatus) {
  const Outcome run = Scale({"small", "--rules", "rules.txt", "-f", "2", "-o", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string area = "\"AREA    WEST, \"\"OLD\"\"\"";
  EXPECT_EQ(zetest::ReadFile(work / "out" / "scale.csv"),
            "area,object,attribute,old_value,new_value,old_units,units,currency,status,law_value,"
            "limit,note\r\n" +
                area + "," + area + ",CpAreaLength,100,141,FEET,FEET,,scaled,,,\r\n" + area +
                ",DCP CENTRIF   P-1,CpLiquidFlowRate,100,100,GPM,GPM,,held-max,200,150,\r\n" +
                area + ",DCP CENTRIF   P-1,CpDriverPower,60,50,HP,HP,,held-min,30,50,\r\n" + area +
                ",DCP CENTRIF   P-1,CpHeight,,20,FEET,FEET,,default-added,,,\r\n" + area +
                ",DCP CENTRIF   P-1,CpWeight,900,,LB,LB,,deleted,,,\r\n" + area +
                ",DCP CENTRIF   P-1,CpSpeed,1800,1800,RPM,RPM,,unchanged,,,\r\n" + area +
                ",DCP CENTRIF   P-1,CpMaterialCurrencyUnit,,USD,,,,default-added,,,"
                "the currency of the object's costs\r\n" +
                area + ",DCP CENTRIF   P-1,CpTotalCost,1000,1520,USD,USD,USD,scaled,,,\r\n" + area +
                ",DCP CENTRIF   P-1,CpLaborHours,100,152,HOURS,HOURS,,scaled,,,\r\n" + area +
                ",DAG MIXER     M-1,,,,,,,not-scaled,,,"
                "\"no rules section for item type \"\"DAG MIXER\"\"\"\r\n");
  // The summary by area counts the same rows; costs with a currency are
  // totalled, the project's whole (the mixer's cost too, left as it was).
  EXPECT_NE(
      run.out.find(
          "By area (components; values scaled, held and deleted):\n"
          "  area                 components  not reached  scaled  held  deleted\n"
          "  AREA    WEST, \"OLD\"           2            1       3     2        1\n"
          "  project                       2            1       3     2        1\n"
          "Costs before and after:\n"
          "  area                 cost                     before           after   change\n"
          "  AREA    WEST, \"OLD\"  CpTotalCost USD         1000.00         1520.00   +52.0%\n"
          "  project              CpTotalCost USD         1250.00         1770.00   +41.6%\n"
          "    visited            CpTotalCost USD         1000.00         1520.00   +52.0%\n"
          "    left as it was     CpTotalCost USD          250.00          250.00    +0.0%\n"),
      std::string::npos)
      << run.out;
}

// The visited part of a cost is what the job visited, whether or not a rule
// changed it: a relocation (which leaves costs alone at CM and MM 1) and a
// section without a cost rule still visit the pump's 1000; only the mixer,
// which no section reaches, is left as it was.
TEST_F(ChangesTest, TheVisitedCostIsWhatTheJobVisitedWhetherOrNotARuleChangedIt) {
  zetest::WriteFile(work / "no-cost.txt", "[CP]\nCpLiquidFlowRate = 1\n");
  const struct {
    const char* rules;
    const char* factor;
    const char* extra;
  } cases[] = {
      {"rules.txt", "1", "--to-hz=60"},
      {"rules.txt", "1", "--to-hz=50"},
      {"no-cost.txt", "2", "--to-hz=60"},
  };
  for (const auto& c : cases) {
    fs::remove_all(work / "out");
    const Outcome run = Scale({"small", "--rules", c.rules, "-f", c.factor, c.extra, "-o", "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("  project              CpTotalCost USD         1250.00         1250.00"
                           "    +0.0%\n"
                           "    visited            CpTotalCost USD         1000.00         1000.00"
                           "    +0.0%\n"
                           "    left as it was     CpTotalCost USD          250.00          250.00"
                           "    +0.0%\n"),
              std::string::npos)
        << c.rules << " " << c.factor << " " << c.extra << "\n"
        << run.out;
  }
}

// The law's three figures decide a hold: a value the law puts just past a
// limit is held only when its rounded figures are past it too.
TEST_F(ChangesTest, ALawValueNextToALimitIsHeldByItsRoundedFigures) {
  const struct {
    const char* factor;
    const char* flowRow;   // Max 150: 100 x factor
    const char* powerRow;  // Min 50: 60 / factor
  } cases[] = {
      {"1.5004", "100,150,GPM,GPM,,scaled,,,", "60,50,HP,HP,,held-min,40,50,"},
      {"1.506", "100,100,GPM,GPM,,held-max,151,150,", "60,50,HP,HP,,held-min,39.8,50,"},
      {"1.2005", "100,120,GPM,GPM,,scaled,,,", "60,50,HP,HP,,scaled,,,"},
      {"1.202", "100,120,GPM,GPM,,scaled,,,", "60,50,HP,HP,,held-min,49.9,50,"},
  };
  for (const auto& c : cases) {
    fs::remove_all(work / "out");
    const Outcome run = Scale({"small", "--rules", "rules.txt", "-f", c.factor, "-o", "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string table = zetest::ReadFile(work / "out" / "scale.csv");
    EXPECT_NE(table.find(std::string(",CpLiquidFlowRate,") + c.flowRow + "\r\n"), std::string::npos)
        << c.factor << "\n"
        << table;
    EXPECT_NE(table.find(std::string(",CpDriverPower,") + c.powerRow + "\r\n"), std::string::npos)
        << c.factor << "\n"
        << table;
  }
}

// Numbers are shown by their shortest exact text: whole numbers by their
// digits, unless the exponent form is shorter.
TEST_F(ChangesTest, NumbersAreShownByTheirShortestExactText) {
  const std::vector<std::pair<const char*, const char*>> numbers = {
      {"0", "0"},
      {"7", "7"},
      {"100", "100"},
      {"120000", "120000"},
      {"1000000", "1e+06"},
      {"1500000", "1500000"},
      {"12000000", "1.2e+07"},
      {"-1000000", "-1e+06"},
      {"100000000000000", "1e+14"},
      {"12300000", "12300000"},
      {"1000000000000000", "1e+15"},
      {"2.50", "2.5"},
      {"0.1", "0.1"},
      {"-0.0", "-0"},
  };
  std::string attributes, rules = "[CP]\n", rows;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::string name = "N" + std::to_string(i);
    attributes += (i ? ", \"" : "\"") + name + "\": { \"value\": " + numbers[i].first + " }";
    rules += name + " = 0\n";  // the law keeps the value
    rows += "," + name + "," + numbers[i].second + "," + numbers[i].second + ",,,,unchanged,,,\r\n";
  }
  fs::create_directory(work / "numbers");
  zetest::WriteFile(work / "numbers" / "project.json",
                    R"({ "project": "P", "scenario": "S", "areas": [ { "name": "AREA    A",
                         "components": [ { "name": "DCP CENTRIF   P-1", "attributes": { )" +
                        attributes + " } } ] } ] }");
  zetest::WriteFile(work / "numbers.txt", rules);
  const Outcome run = Scale({"numbers", "--rules", "numbers.txt", "-f", "2", "-o", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string table = zetest::ReadFile(work / "out" / "scale.csv");
  std::string shown;
  for (std::size_t at = table.find(",N"); at != std::string::npos; at = table.find(",N", at + 1)) {
    shown += table.substr(at, table.find('\n', at) + 1 - at);
  }
  EXPECT_EQ(shown, rows) << table;
}

// A text that a spreadsheet would take for a formula is written after a ',
// in quotes; numbers, negative ones too, stay as they are.
TEST_F(ChangesTest, TextsThatLookLikeFormulasAreWrittenAsTexts) {
  fs::create_directory(work / "formulas");
  zetest::WriteFile(work / "formulas" / "project.json",
                    R"j({ "project": "P", "scenario": "S", "areas": [ { "name": "@AREA",
                         "components": [
                           { "name": "DCP CENTRIF   P-1", "attributes": {
                               "N0": { "value": -5, "units": "-F" } } },
                           { "name": "=HYPERLINK(\"http://x\")", "attributes": {} },
                           { "name": "+1", "attributes": {} } ] } ] })j");
  zetest::WriteFile(work / "formulas.txt", "[CP]\nN0 = 0\n");
  const Outcome run = Scale({"formulas", "--rules", "formulas.txt", "-f", "2", "-o", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string table = zetest::ReadFile(work / "out" / "scale.csv");
  EXPECT_NE(table.find("\"'@AREA\",DCP CENTRIF   P-1,N0,-5,-5,\"'-F\",\"'-F\",,unchanged,,,\r\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("\"'@AREA\",\"'=HYPERLINK(\"\"http://x\"\")\",,,,,,,not-scaled,"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("\"'@AREA\",\"'+1\",,,,,,,not-scaled,"), std::string::npos) << table;
}

// A plant large enough that its rows are found in parts at once: the table
// and the totals are those of one walk in order.
TEST_F(ChangesTest, ALargePlantHasItsRowsInTheOrderOfItsComponents) {
  std::string project = R"({ "project": "P", "scenario": "S", "areas": [)";
  std::string rows =
      "area,object,attribute,old_value,new_value,old_units,units,currency,status,"
      "law_value,limit,note\r\n";
  long before = 0;
  for (int a = 0; a < 2; ++a) {
    const std::string area = "AREA    A" + std::to_string(a);
    project += std::string(a ? "," : "") + R"({ "name": ")" + area + R"(", "components": [)";
    for (int c = 0; c < 700; ++c) {
      // Every hundredth component is of a kind that no section reaches.
      const bool reached = c % 100 != 99;
      const std::string name = std::string(reached ? "DCP CENTRIF   P-" : "DAG MIXER     M-") +
                               std::to_string(a) + "-" + std::to_string(c);
      const int cost = 1 + (a * 700 + c) % 450;  // twice it keeps three figures
      project += std::string(c ? "," : "") + R"({ "name": ")" + name +
                 R"(", "attributes": { "CpTotalCost": { "value": )" + std::to_string(cost) +
                 R"(, "units": "USD" } } })";
      if (!reached) {
        rows += area + "," + name +
                ",,,,,,,not-scaled,,,\"no rules section for item type \"\"DAG MIXER\"\"\"\r\n";
        continue;
      }
      before += cost;
      // The cost's currency is recorded before its row.
      rows +=
          area + "," + name +
          ",CpMaterialCurrencyUnit,,USD,,,,default-added,,,the currency of the object's costs\r\n";
      rows += area + "," + name + ",CpTotalCost," + std::to_string(cost) + "," +
              std::to_string(2 * cost) + ",USD,USD,USD,scaled,,,\r\n";
    }
    project += "] }";
  }
  project += "] }";
  fs::create_directory(work / "large");
  zetest::WriteFile(work / "large" / "project.json", project);
  zetest::WriteFile(work / "large.txt", "[CP]\nCpTotalCost = 1\n");
  const Outcome run = Scale({"large", "--rules", "large.txt", "-f", "2", "-o", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(zetest::ReadFile(work / "out" / "scale.csv"), rows);
  EXPECT_NE(run.out.find("  AREA    A0               700            7     693     0        0\n"
                         "  AREA    A1               700            7     693     0        0\n"
                         "  project                 1400           14    1386     0        0\n"),
            std::string::npos)
      << run.out;
  char totals[128];
  std::snprintf(totals, sizeof totals,
                "    visited         CpTotalCost USD  %14.2f  %14.2f  +100.0%%\n",
                static_cast<double>(before), 2.0 * static_cast<double>(before));
  EXPECT_NE(run.out.find(totals), std::string::npos) << run.out;
}

TEST_F(ChangesTest, FactorOneRelocatesAndJsonLinesKeepNumbers) {
  const Outcome run = Scale({"small", "--rules", "rules.txt", "-f", "1", "--mm", "1.5", "--changes",
                             "changes.jsonl", "--changes-format", "json", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(fs::exists(work / "small" / "scale.csv"));
  const std::string lines = zetest::ReadFile(work / "changes.jsonl");
  EXPECT_NE(lines.find("\"attribute\":\"CpLaborHours\",\"old_value\":100.0,\"new_value\":150.0,"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("\"status\":\"relocated\""), std::string::npos) << lines;
  EXPECT_EQ(lines.find("\"status\":\"scaled\""), std::string::npos) << lines;
}

// A value a row does not have is null in the JSON lines, never "", so that a
// column of numbers loads as numbers.
TEST_F(ChangesTest, JsonLinesGiveNullForWhatARowDoesNotHave) {
  const Outcome run = Scale({"small", "--rules", "rules.txt", "-f", "2", "--changes",
                             "changes.jsonl", "--changes-format", "json", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string lines = zetest::ReadFile(work / "changes.jsonl");
  EXPECT_EQ(lines.find(":\"\""), std::string::npos) << lines;
  for (const char* part :
       {"\"attribute\":\"CpHeight\",\"old_value\":null,\"new_value\":20.0,\"old_units\":\"FEET\","
        "\"units\":\"FEET\",\"currency\":null,\"status\":\"default-added\",\"law_value\":null,"
        "\"limit\":null,\"note\":null}",
        "\"attribute\":\"CpWeight\",\"old_value\":900.0,\"new_value\":null,\"old_units\":\"LB\",",
        "\"object\":\"DAG MIXER     M-1\",\"attribute\":null,\"old_value\":null,"}) {
    EXPECT_NE(lines.find(part), std::string::npos) << part << "\n" << lines;
  }
}

TEST_F(ChangesTest, VerboseListsWhatNoSectionReaches) {
  const Outcome run = Scale({"small", "--rules", "rules.txt", "-f", "2", "--dry-run", "-v"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Not reached by any rules section (left unscaled):\n"
                         "  AREA    WEST, \"OLD\": DAG MIXER     M-1 (no rules section for item "
                         "type \"DAG MIXER\")\n"),
            std::string::npos)
      << run.out;
}

// The example's table loads as it is: in pandas where it is at hand, else
// with Python's csv module; every row has the header's fields.
TEST_F(CliTest, TheExampleChangeTableLoadsInPython) {
  const Outcome run = Scale({"plant", "--rules", "plant/rules.txt", "-f", "1.5", "-o", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The streams, raw materials and products have rows of their own, with no area.
  const std::string table = zetest::ReadFile(work / "out" / "scale.csv");
  EXPECT_NE(table.find("\r\n,S-102 REACTOR FEED,Vapor Mass Flow,1800,"), std::string::npos);
  EXPECT_NE(table.find("\r\n,raw material CAUSTIC,Rate,140,"), std::string::npos);
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  zetest::WriteFile(work / "load.py",
                    "import csv, sys\n"
                    "try:\n"
                    "    import pandas\n"
                    "    table = pandas.read_csv(sys.argv[1], keep_default_na=False)\n"
                    "    rows = table.to_dict('records'); columns = list(table.columns)\n"
                    "except ImportError:\n"
                    "    with open(sys.argv[1], newline='') as f:\n"
                    "        rows = list(csv.DictReader(f, strict=True))\n"
                    "    columns = list(rows[0].keys())\n"
                    "statuses = sorted({r['status'] for r in rows})\n"
                    "print(len(rows), len(columns), ' '.join(statuses))\n");
  const std::string command = "python3 load.py out/scale.csv >py.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << zetest::ReadFile(work / "py.txt");
  EXPECT_EQ(zetest::ReadFile(work / "py.txt"),
            "293 12 default-added deleted held-max not-scaled scaled unchanged\n");
  // The tube passes an exchanger of given area and tube length per pass
  // loses have a row too.
  EXPECT_NE(table.find(",HE 9 FORCED   E-303,CpNumberTubePasses,4,,,,,deleted,,,the area and the "
                       "tube length per pass are given\r\n"),
            std::string::npos);
}

TEST_F(ChangesTest, NoReportShowErrorsTellsTheLimitsFromTheChangeTable) {
  const Outcome run = Scale(
      {"small", "--rules", "rules.txt", "-f", "2", "-o", "out", "--no-report", "--show-errors"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(
      run.out.find("No error report (--no-report).\n"
                   "Limits kept (from the change table):\n"
                   "  DCP CENTRIF   P-1 CpLiquidFlowRate: the law gave 200, above the maximum "
                   "150; 100 kept (held-max)\n"
                   "  DCP CENTRIF   P-1 CpDriverPower: the law gave 30, below the minimum 50; "
                   "50 kept (held-min)\n"),
      std::string::npos)
      << run.out;
}

TEST_F(ChangesTest, AProjinfoThatCannotBeReadIsRefused) {
  fs::create_directory(work / "small" / "projinfo");
  const Outcome run = Scale({"small", "--rules", "rules.txt", "-f", "2"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "ze-scale: " + (work / "small" / "projinfo").string() + ": cannot be read\n");
}

// A missing projinfo is told by the module as it cannot open it, then by the
// job with the file it means and the units it ran in, also with -q and an
// output folder (where the copy of a file that is not there is missing too).
TEST_F(ChangesTest, AMissingProjinfoIsWarnedOfWithItsPathAndTheUnitsTaken) {
  const std::string warned =
      "ze-scale: File: projinfo cannot be opened\n"
      "ze-scale: warning: small/projinfo: no such file; the job ran in the units of measure "
      "I-P, the module's own when it finds none\n";
  const struct {
    std::vector<std::string> extra;
    const char* projinfo;  // null: none
    std::string err;
  } cases[] = {
      {{"--dry-run"}, nullptr, warned},
      {{"-q", "-o", "out"}, nullptr, warned},
      {{"--dry-run"}, "[Project Information]\nUnits of Measure = METRIC\n", ""},
  };
  zetest::WriteFile(work / "plain.txt", "[CP]\nCpLiquidFlowRate = 1\n");
  for (const auto& c : cases) {
    fs::remove_all(work / "out");
    fs::remove(work / "small" / "projinfo");
    if (c.projinfo) zetest::WriteFile(work / "small" / "projinfo", c.projinfo);
    std::vector<std::string> args = {"small", "--rules", "plain.txt", "-f", "2"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome run = Scale(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.err) << c.extra.back();
  }
}

TEST_F(CliTest, AnUnknownOptionGetsTheClosestOne) {
  const Outcome run = Scale({"plant", "--rules", "plant/rules.txt", "-f", "2", "--dryrun"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--dryrun (did you mean --dry-run?)\n"), std::string::npos) << run.err;
  const Outcome help = Scale({"--help"});
  EXPECT_NE(help.out.find("Examples:\n  ze-scale plant"), std::string::npos) << help.out;
  EXPECT_EQ(help.out.substr(help.out.rfind("\n  ze-scale ") + 1),
            "  ze-scale check plant --rules plant/rules.txt\n");
}

TEST_F(ChangesTest, AChangeTableThatWouldTakeTheProjectsPlaceIsRefused) {
  const auto before = Snapshot(work);
  struct Case {
    const char* changes;
    std::string fault;
  } cases[] = {
      {"small/project.json",
       At("small/project.json") + ": the change table would overwrite " + At("small/project.json")},
      {"small/scale.rep",
       At("small/scale.rep") + ": the change table would overwrite " + At("small/scale.rep")},
      {"nowhere/scale.csv",
       At("nowhere/scale.csv") + ": cannot be written: no folder " + At("nowhere")},
  };
  for (const auto& c : cases) {
    const Outcome run = Scale({"small", "--rules", "rules.txt", "-f", "2", "--changes", c.changes});
    EXPECT_EQ(run.status, 2) << c.changes;
    EXPECT_EQ(run.err, "ze-scale: " + c.fault + "\n");
  }
  EXPECT_EQ(Snapshot(work), before);
}

}  // namespace
}  // namespace zecli_test
