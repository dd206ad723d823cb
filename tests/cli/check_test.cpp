// ze-scale check, and the same checks before a job.
#include <algorithm>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace zecli_test {
namespace {

// A project of one area and two components: a pump that [CP] reaches and a
// mixer that no section reaches.
const char kProject[] = R"({
  "project": "P", "scenario": "S",
  "areas": [ { "name": "AREA    ONE",
    "attributes": { "CpAreaLength": { "value": 100, "units": "FEET" } },
    "components": [
      { "name": "DCP CENTRIF   P-1", "template": "PUMP",
        "attributes": { "CpLiquidFlowRate": { "value": 100, "units": "GPM" },
                        "CpTotalCost": { "value": 1000, "units": "USD" } } },
      { "name": "DAG MIXER     M-1", "attributes": {} } ] } ],
  "templates": [ { "name": "PUMP", "slots": { "CpDriverPower": { "Units": "HP" } } } ]
})";

class CheckTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    fs::create_directory(work / "small");
    zetest::WriteFile(work / "small" / "project.json", kProject);
  }

  Outcome Check(const std::string& rules) const {
    zetest::WriteFile(work / "rules.txt", rules);
    return Scale({"check", "small", "--rules", "rules.txt"});
  }
};

const char kUnreached[] =
    "note: rules.txt: no section reaches \"DAG MIXER     M-1\" (item type \"DAG MIXER\") in \"AREA "
    "   "
    "ONE\"; it is left unscaled\n";

TEST_F(CheckTest, EachFindingNamesTheLineAndTheClosestName) {
  struct Case {
    const char* rules;
    const char* finding;
  } cases[] = {
      {"[CP]\nCpLiquidFlowRate = 0,5\n",
       "rules.txt:2: [CP] CpLiquidFlowRate = 0,5: a comma is a list separator here, so the "
       "exponent is 0 and \"5\" a rule word the rules do not know (did you mean `0.5`?)\n"},
      {"[CP]\nCpLiquidFlowRate = 0.5, _pipe_diamter_\n",
       "rules.txt:2: [CP] CpLiquidFlowRate = 0.5, _pipe_diamter_: \"_pipe_diamter_\" is not a rule "
       "word; the value is converted to the template's units instead (did you mean "
       "`_pipe_diameter_`?)\n"},
      {"[CP]\nCpLiquidFlowRate = _int_min_1.3_\n",
       "rules.txt:2: [CP] CpLiquidFlowRate = _int_min_1.3_: a rule word without an exponent; the "
       "key is passed over (write it after the exponent, as in `0.5, _int_min_1.3_`)\n"},
      {"[CP]\nCpLiquidFlowRate = big\n",
       "rules.txt:2: [CP] CpLiquidFlowRate = big: \"big\" is neither a number nor `_delete_`; the "
       "key is passed over\n"},
      {"[CP]\nCpLiquidFlowRate = 1.6\n",
       "rules.txt:2: [CP] CpLiquidFlowRate = 1.6: the exponent 1.6 is outside the usual range of "
       "the scaling law (0 to 1.5)\n"},
      {"[CP]\nCpLiquidFlowRate = -0.1\n",
       "rules.txt:2: [CP] CpLiquidFlowRate = -0.1: the exponent -0.1 is outside the usual range "
       "of the scaling law (0 to 1.5)\n"},
      {"[CP]\ncptotalcost = 0\n",
       "rules.txt:2: [CP] cptotalcost = 0: an exponent of 0 keeps the cost as it is whatever the "
       "factor\n"},
      {"[CP]\nCpLiquidFlowRat = 1\n",
       "rules.txt:2: [CP] CpLiquidFlowRat: no object that the section reaches holds this "
       "attribute, nor its template (did you mean `CpLiquidFlowRate`?)\n"},
      // A list's name and a section's that are close: either may be the
      // slip, so the list's finding names the section, and the section's
      // suggests no name of a list.
      {"[CP]\nlist = CP CENTRIFUGAL\n; pumps\n[CP CENTRIFUGL]\nCpTotalCost = 0.6\n",
       "rules.txt:2: [CP] list names [CP CENTRIFUGAL], which is no section of the file (did you "
       "mean [CP CENTRIFUGL]?)\n"
       "rules.txt:4: section [CP CENTRIFUGL] is used by no object of the project and no list\n"},
      {"[CP]\nlist = CP ROTERY\n[CP ROTARY]\nCpTotalCost = 0.6\n",
       "rules.txt:2: [CP] list names [CP ROTERY], which is no section of the file (did you mean "
       "[CP ROTARY]?)\n"
       "rules.txt:3: section [CP ROTARY] is used by no object of the project and no list\n"},
      {"[CP]\nCpTotalCost = 0.6\n[AG MIXR]\nCpTotalCost = 0.6\n",
       "rules.txt:3: section [AG MIXR] is used by no object of the project and no list (did you "
       "mean [DAG MIXER]?)\n"},
  };
  for (const auto& c : cases) {
    const Outcome run = Check(std::string("[AREA]\nCpAreaLength = 0.5\n") + c.rules);
    SCOPED_TRACE(c.rules);
    EXPECT_EQ(run.status, 3) << run.err;
    // The rules above start on line 3 of the file.
    std::string expected = c.finding;
    for (std::size_t at = 0; (at = expected.find("rules.txt:", at)) != std::string::npos;) {
      at += 10;
      const auto colon = expected.find(':', at);
      const int line = std::stoi(expected.substr(at, colon - at)) + 2;
      expected.replace(at, colon - at, std::to_string(line));
    }
    EXPECT_EQ(run.out.substr(0, run.out.find("note: rules.txt: no section reaches")), expected);
    EXPECT_NE(run.out.find(kUnreached), std::string::npos) << run.out;
  }
}

// A key is held when any object the section reaches holds it, or that
// object's template, in any letter case; the closest name of one that none
// holds is from all of them, in its first spelling. The areas are walked
// apart (on threads of their own) and put together in order.
TEST_F(CheckTest, AKeyIsHeldByAnyObjectOfTheSectionOrItsTemplate) {
  zetest::WriteFile(work / "small" / "project.json", R"({
    "project": "P", "scenario": "S",
    "areas": [ { "name": "AREA    ONE",
      "attributes": { "CpAreaLength": { "value": 100, "units": "FEET" } },
      "components": [
        { "name": "DCP CENTRIF   P-1", "attributes": { "cpliquidflowrate": { "value": 1 } } },
        { "name": "DCP CENTRIF   P-2", "template": "PUMP", "attributes": {} } ] },
      { "name": "AREA    TWO", "attributes": {},
      "components": [
        { "name": "DCP CENTRIF   P-3", "attributes": { "CpTotalCost": { "value": 1 } } },
        { "name": "DCP CENTRIF   P-4", "attributes": { "CpLiquidFlowRate": { "value": 1 } } } ] } ],
    "templates": [ { "name": "PUMP", "slots": { "CpDriverPower": { "Units": "HP" } } } ]
  })");
  const Outcome run = Check(
      "[AREA]\nCpAreaLength = 0.5\n[cp]\nCpLiquidFlowRate = 0.5\nCPDRIVERPOWER = 1\n"
      "CpTotalCost = 0.6\nCpLiquidFlowRat = 1\nCpDriverPowr = 1\ncpareaLength = _delete_\n");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out,
            "rules.txt:7: [cp] CpLiquidFlowRat: no object that the section reaches holds this "
            "attribute, nor its template (did you mean `cpliquidflowrate`?)\n"
            "rules.txt:8: [cp] CpDriverPowr: no object that the section reaches holds this "
            "attribute, nor its template (did you mean `CpDriverPower`?)\n"
            "2 findings in rules.txt\n");
}

// A Class line that names a class close to that of components it leaves
// unreached, and that no component has, is told at that line once for them
// all; a class that some component has, or that is not close, is no slip,
// and what no section reaches is told as before.
TEST_F(CheckTest, AClassThatMatchesNoComponentIsToldAtItsLine) {
  zetest::WriteFile(work / "small" / "project.json", R"({
    "project": "P", "scenario": "S",
    "areas": [ { "name": "AREA    ONE", "components": [
        { "name": "DCP CENTRIF   P-1", "attributes": {} },
        { "name": "DCP CENTRIF   P-2", "attributes": {} },
        { "name": "DCP GEAR      P-3", "attributes": {} },
        { "name": "DAG MIXER     M-1", "attributes": {} } ] } ]
  })");
  const std::string pumps =
      "rules.txt:4: [CP CENTRIFUGAL] Class = CENTRIFF, ANSI: no component has the class "
      "CENTRIFF (did you mean CENTRIF?), so no section reaches the 2 components of item type "
      "\"DCP CENTRIF\"; they are left unscaled\n";
  const std::string area =
      "note: rules.txt: no section [AREA] reaches the area \"AREA    ONE\"; its own attributes "
      "are left unscaled\n";
  const std::string notes[] = {
      "note: rules.txt: no section reaches \"DCP CENTRIF   P-1\" (item type \"DCP CENTRIF\") in "
      "\"AREA    ONE\"; it is left unscaled\n",
      "note: rules.txt: no section reaches \"DCP CENTRIF   P-2\" (item type \"DCP CENTRIF\") in "
      "\"AREA    ONE\"; it is left unscaled\n",
      "note: rules.txt: no section reaches \"DCP GEAR      P-3\" (item type \"DCP GEAR\") in "
      "\"AREA    ONE\"; it is left unscaled\n",
      "note: rules.txt: no section reaches \"DAG MIXER     M-1\" (item type \"DAG MIXER\") in "
      "\"AREA    ONE\"; it is left unscaled\n",
  };
  const auto rules = [](const std::string& classes, const std::string& gear) {
    return "[CP]\nlist = CP CENTRIFUGAL, CP ROTARY\n[CP CENTRIFUGAL]\nClass = " + classes +
           "\n[CP ROTARY]\nClass = " + gear + "\n";
  };
  const struct {
    std::string rules;
    int status;
    std::string out;
  } cases[] = {
      {rules("CENTRIFF, ANSI", "GEAR"), 3, pumps + area + notes[3] + "1 finding in rules.txt\n"},
      // The module compares classes with regard to letter case.
      {rules("centrif", "GEAR"), 3,
       "rules.txt:4: [CP CENTRIFUGAL] Class = centrif: no component has the class centrif (the "
       "letter case of a class counts: did you mean CENTRIF?), so no section reaches the 2 "
       "components of item type \"DCP CENTRIF\"; they are left unscaled\n" +
           area + notes[3] + "1 finding in rules.txt\n"},
      {rules("CENTRIF", "GEARS"), 3,
       "rules.txt:6: [CP ROTARY] Class = GEARS: no component has the class GEARS (did you mean "
       "GEAR?), so no section reaches the component of item type \"DCP GEAR\"; it is left "
       "unscaled\n" +
           area + notes[3] + "1 finding in rules.txt\n"},
      {rules("ANSI", "GEAR"), 0,
       area + notes[0] + notes[1] + notes[3] + "rules.txt: no findings\n"},
      {rules("CENTRIF", "LOBE"), 0, area + notes[2] + notes[3] + "rules.txt: no findings\n"},
  };
  for (const auto& c : cases) {
    const Outcome run = Check(c.rules);
    EXPECT_EQ(run.status, c.status) << c.rules;
    EXPECT_EQ(run.out, c.out) << c.rules;
  }
  // CENTRIF is the class of P-1: the class of P-2 is no slip of it.
  zetest::WriteFile(work / "small" / "project.json", R"({
    "project": "P", "scenario": "S",
    "areas": [ { "name": "AREA    ONE", "components": [
        { "name": "DCP CENTRIF   P-1", "attributes": {} },
        { "name": "DCP CENTRIFF  P-2", "attributes": {} } ] } ]
  })");
  const Outcome run = Check("[CP]\nClass = CENTRIF\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, area +
                         "note: rules.txt: no section reaches \"DCP CENTRIFF  P-2\" (item type "
                         "\"DCP CENTRIFF\") in \"AREA    ONE\"; it is left unscaled\n"
                         "rules.txt: no findings\n");
}

// A key given again in a section, in any case and in the section given
// again, is told at its first line with every line; the module reads the last.
TEST_F(CheckTest, AKeyGivenAgainNamesEveryLineAndTheOneThatCounts) {
  const Outcome run = Check(
      "[AREA]\nCpAreaLength = 0.5\n[CP]\nCpTotalCost = 0.6\nClass = CENTRIF\n"
      "cptotalcost = 0.5\n[AREA]\nCpAreaLength = 0.4\n[CP]\nCPTOTALCOST = 0.55\n");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out,
            "rules.txt:2: [AREA] CpAreaLength is given twice, on lines 2 and 8: the module reads "
            "the last (CpAreaLength = 0.4) and passes over the other\n"
            "rules.txt:4: [CP] CpTotalCost is given 3 times, on lines 4, 6 and 10: the module "
            "reads the last (CpTotalCost = 0.55) and passes over the others\n" +
                std::string(kUnreached) + "2 findings in rules.txt\n");
}

TEST_F(CheckTest, AnEmptyRulesFileReachesNothing) {
  const Outcome run = Check("; nothing yet\n");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out,
            "rules.txt: no sections: the file scales nothing\n"
            "note: rules.txt: no section [AREA] reaches the area \"AREA    ONE\"; its own "
            "attributes are left unscaled\n"
            "note: rules.txt: no section reaches \"DCP CENTRIF   P-1\" (item type \"DCP "
            "CENTRIF\") in \"AREA    ONE\"; it is left unscaled\n" +
                std::string(kUnreached) + "1 finding in rules.txt\n");
}

TEST_F(CheckTest, ExitsZeroWithoutFindingsAndTwoForAnInputItCannotRead) {
  const std::string good =
      "[AREA]\nCpAreaLength = 0.5\n[CP]\nCpDriverPower = 1\nCpTotalCost = 0.6\n[AG]\nClass = "
      "MIXER\n";
  Outcome run = Check(good);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "rules.txt: no findings\n");

  run = Scale({"check", "small", "--rules", "missing.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "ze-scale check: " + At("missing.txt") + ": no such file\n");
  run = Scale({"check", "nowhere", "--rules", "rules.txt"});
  EXPECT_EQ(run.status, 2);
}

// Every line that cannot be read is told, by the path as given, and the
// job is refused with all of them as the check is; a file of many such
// lines (not a rules file at all) is told by its first twenty and a count.
TEST_F(CheckTest, EveryLineThatCannotBeReadIsToldByThePathAsGiven) {
  fs::create_directory(work / "sub");
  zetest::WriteFile(work / "sub" / "broken.txt",
                    "[AREA\nCpAreaLength = 0.5\n[CP]\nCpTotalCost 0.6\nCpLaborHours: 0.6\n");
  const std::string lines =
      "sub/../sub/broken.txt:1: unclosed '[' in \"[AREA\"\n"
      "sub/../sub/broken.txt:4: expected '=' in \"CpTotalCost 0.6\"\n"
      "sub/../sub/broken.txt:5: expected '=' in \"CpLaborHours: 0.6\"\n";
  const auto prefixed = [&lines](const std::string& program) {
    std::string out;
    for (std::size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
      out += program + ": " + lines.substr(at, end + 1 - at);
    return out;
  };
  Outcome run = Scale({"check", "small", "--rules", "sub/../sub/broken.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, prefixed("ze-scale check"));
  const auto before = Snapshot(work / "small");
  run = Scale({"small", "--rules", "sub/../sub/broken.txt", "-f", "2"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, prefixed("ze-scale"));
  EXPECT_EQ(Snapshot(work / "small"), before);

  std::string many = "[A]\n";
  for (int i = 0; i < 30; ++i) many += "word\n";
  zetest::WriteFile(work / "many.txt", many);
  run = Scale({"check", "small", "--rules", "many.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
            "ze-scale check: many.txt:2: expected '=' in \"word\"\n");
  EXPECT_EQ(run.err.substr(run.err.rfind("ze-scale check:")),
            "ze-scale check: many.txt: 10 more lines that cannot be read\n");
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 21);
}

// A finding is what --strict refuses: the example's mixer, which no section
// reaches, is a note, and the check passes as a strict job does.
TEST_F(CheckTest, TheExampleShowsOnlyItsMixer) {
  const Outcome run = Scale({"check", "plant", "--rules", "plant/rules.txt"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "note: plant/rules.txt: no section reaches \"DAG MIXER     M-101\" (item type \"DAG "
            "MIXER\") in \"AREA    FEED PREPARATION\"; it is left unscaled\n"
            "plant/rules.txt: no findings\n");
}

TEST_F(CheckTest, AJobWarnsOfTheFindingsAndStrictRefusesIt) {
  zetest::WriteFile(work / "rules.txt", "[AREA]\nCpAreaLength = 0,5\n[CP]\nCpTotalCost = 0.6\n");
  const auto before = Snapshot(work / "small");
  Outcome run = Scale({"small", "--rules", "rules.txt", "-f", "2", "--strict"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.substr(run.err.rfind("ze-scale: --strict")),
            "ze-scale: --strict: 1 finding in the rules; nothing was written\n");
  EXPECT_EQ(Snapshot(work / "small"), before);

  run = Scale({"small", "--rules", "rules.txt", "-f", "2", "--dry-run"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
            "ze-scale: warning: rules.txt:2: [AREA] CpAreaLength = 0,5: a comma is a list "
            "separator here, so the exponent is 0 and \"5\" a rule word the rules do not know "
            "(did you mean `0.5`?)\n");
  // What no section reaches is the summary's, not a warning; --strict lets it pass.
  EXPECT_EQ(run.err.find("no section reaches"), std::string::npos) << run.err;
  run = Scale({"plant", "--rules", "plant/rules.txt", "-f", "2", "--dry-run", "--strict"});
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace zecli_test
