// ze-scale sweep: the jobs of several factors on a project read once, the
// curve they make, and a factor whose job fails told on its row while the
// others finish.
#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>

#include "cli_fixture.h"

namespace zecli_test {
namespace {

using Json = nlohmann::json;

// Two areas of pumps whose every cost follows the exponent 0.6; the costs
// differ so that the module's rounding to three figures averages out. A
// pump of the second area may cost at most 140000, which its cost of
// 100000 passes from the factor 2 on (2^0.6 = 1.516).
std::string PumpPlant(bool limit) {
  // The JSON is built by hand, so the pieces must join into one valid document: the loops put a
  // comma before each item but the first, and the end of the string closes whatever the last
  // branch leaves open.
  std::string project = R"({ "project": "PUMPS", "scenario": "BASE", "areas": [)";
  for (int a = 0; a < 2; ++a) {
    project += std::string(a ? "," : "") + R"({ "name": "AREA    A)" + std::to_string(a) +
               R"(", "components": [)";
    for (int c = 0; c < 20; ++c) {
      // The costs run from 37000 (area 0, pump 0) in steps of 53000, and area 1 lies 11000 higher.
      // Pump 0 of area 1 leaves this pattern: it costs a round 100000 and is the one component on
      // the LIMITED template.
      const int cost = a == 1 && c == 0 ? 100000 : 1000 * (37 + 53 * c + 11 * a);
      project += std::string(c ? "," : "") + R"({ "name": "DCP CENTRIF   P-)" + std::to_string(a) +
                 "-" + std::to_string(c) + R"(", "template": ")" +
                 (a == 1 && c == 0 ? "LIMITED" : "FREE") +
                 R"(", "attributes": { "CpTotalCost": { "value": )" + std::to_string(cost) +
                 R"(, "units": "USD" } } })";
    }
    project += "] }";
  }
  project +=
      R"(], "templates": [ { "name": "FREE", "slots": { "CpTotalCost": { "Units": "USD" } } },
    { "name": "LIMITED", "slots": { "CpTotalCost": { "Units": "USD")";
  // Both branches close the slot, the slots, the template, the array and the project. Only the
  // first adds Max, so without the limit LIMITED behaves as FREE does.
  project += limit ? R"(, "Max": "140000" } } } ] })" : R"( } } } ] })";
  return project;
}

// Puts a small plant, its projinfo and its rules in the work folder, runs the sweep on them and
// reads the resulting curve.csv back by factor and area. A test must call MakePlant before Sweep,
// since Sweep names the files that MakePlant writes.
class SweepTest : public CliTest {
 protected:
  void MakePlant(bool limit) {
    fs::create_directory(work / "pumps");
    zetest::WriteFile(work / "pumps" / "project.json", PumpPlant(limit));
    zetest::WriteFile(work / "pumps" / "projinfo",
                      "[Project Information]\nUnits of Measure = I-P\n");
    zetest::WriteFile(work / "pumps.txt", "[CP]\nCpTotalCost = 0.6\n");
  }

  // The project and the rules are fixed here, so a test passes only what differs. The shell text
  // is handed on to Scale as it is, so an environment setting needs its trailing space, as in
  // "ZE_KILL_FACTOR=2 ".
  Outcome Sweep(const std::vector<std::string>& args, const std::string& shell = "") const {
    std::vector<std::string> all = {"sweep", "pumps", "--rules", "pumps.txt"};
    all.insert(all.end(), args.begin(), args.end());
    return Scale(all, shell);
  }

  // The rows of curve.csv, each its fields, the header first.
  std::vector<std::vector<std::string>> Rows(const fs::path& file) const {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(zetest::ReadFile(file));
    for (std::string line; std::getline(lines, line);) {
      // getline cuts at the line feed only, so a carriage return would otherwise stay on the last
      // field and spoil comparisons with it.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> fields;
      std::string field;
      bool quoted = false;
      for (const char c : line) {
        // Quote marks are not kept; they only switch whether a comma separates. The line "a,b",c
        // thus gives the two fields a,b and c.
        if (c == '"') {
          quoted = !quoted;
        } else if (c == ',' && !quoted) {
          fields.push_back(field);
          field.clear();
        } else {
          field += c;
        }
      }
      // The last field has no comma after it, so it is added here. An empty line therefore gives
      // one empty field, not none.
      fields.push_back(field);
      rows.push_back(fields);
    }
    return rows;
  }

  // The row of curve.csv for a factor and an area.
  std::vector<std::string> Row(const fs::path& file, const std::string& factor,
                               const std::string& area) const {
    for (const auto& row : Rows(file)) {
      // The factor is compared as text, so it must be written as the file writes it: "2" does not
      // find "2.0". The size check passes over lines too short to have an area.
      if (row.size() > 1 && row[0] == factor && row[1] == area) return row;
    }
    return {};
  }
};

TEST_F(SweepTest, CostsFollowingAKnownExponentReadItBack) {
  MakePlant(false);
  const std::string before = zetest::ReadFile(work / "pumps" / "project.json");
  // From 0.5 to 3 in steps of 0.25 there are 11 values. One of them is 1, the base, which is not
  // run as a job, so 10 factors are expected here and 10 runs in the record.
  const Outcome run = Sweep({"--factors", "0.5:3:0.25", "--output", "out", "--keep", "-j", "3"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("PUMPS / BASE: swept over 10 factors from 0.5 to 3 (1 is the base), 3 "
                         "jobs at once\n"),
            std::string::npos)
      << run.out;
  // The project's name is padded to the ten characters of an area's name, as the table lines its
  // columns up. The dash in the last column means that no factor held a value.
  for (const char* area : {"AREA    A0", "AREA    A1", "project   "}) {
    EXPECT_NE(run.out.find(std::string("  ") + area + "  USD          0.600  1.0000  -\n"),
              std::string::npos)
        << area << "\n"
        << run.out;
  }
  const Json record = Json::parse(zetest::ReadFile(work / "out" / "sweep.json"));
  ASSERT_EQ(record["curves"].size(), 3u);
  for (const auto& curve : record["curves"]) {
    // The costs are rounded after scaling, so the fitted exponent comes close to 0.6 but need not
    // equal it.
    EXPECT_NEAR(curve["exponent"].get<double>(), 0.6, 5e-4) << curve.dump();
    EXPECT_TRUE(curve["first_held"].is_null());
  }
  EXPECT_EQ(record["runs"].size(), 10u);
  EXPECT_EQ(record["rules"]["sha256"].get<std::string>().size(), 64u);

  // Nothing saved into the source; each kept project is its own factor's.
  EXPECT_EQ(zetest::ReadFile(work / "pumps" / "project.json"), before);
  for (const char* factor : {"0.5", "2.25", "3"}) {
    const Json kept =
        Json::parse(zetest::ReadFile(work / "out" / ("x" + std::string(factor)) / "project.json"));
    // One entry shows that each job started from the source project and not from the result of
    // another factor.
    ASSERT_EQ(kept["scaling_history"].size(), 1u) << factor;
    EXPECT_EQ(kept["scaling_history"][0]["factor"].get<double>(), std::stod(factor));
    const double cost = kept["areas"][0]["components"][0]["attributes"]["CpTotalCost"]["value"];
    // Rounding to three figures moves a value by at most half a unit in the third, which is 0.5
    // percent at worst. At 0.5 the 37000 becomes about 24411, or 24400 when rounded, well within
    // the 122 allowed.
    EXPECT_NEAR(cost, 37000 * std::pow(std::stod(factor), 0.6), 0.005 * cost) << factor;
  }
  EXPECT_TRUE(fs::exists(work / "out" / "curve.svg"));
}

// Each factor's job tells what it warns of as it runs with its factor, as
// it tells the module's messages.
TEST_F(SweepTest, AJobsWarningIsToldWithItsFactor) {
  MakePlant(false);
  fs::remove(work / "pumps" / "projinfo");
  // With one job at a time no other job's line can fall between the two lines looked for together
  // below.
  const Outcome run = Sweep({"--factors", "2:3:1", "--output", "out", "-j", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* factor : {"x2", "x3"}) {
    EXPECT_NE(run.err.find(std::string("ze-scale sweep: ") + factor +
                           ": File: projinfo cannot be opened\n"
                           "ze-scale sweep: " +
                           factor +
                           ": warning: pumps/projinfo: no such file; the job ran in the units of "
                           "measure I-P, the module's own when it finds none\n"),
              std::string::npos)
        << run.err;
  }
}

TEST_F(SweepTest, AValueHeldFromAKnownFactorIsFoundInTheSummaryAndTheCurve) {
  MakePlant(true);
  const Outcome run = Sweep({"--factors", "0.5,1.5,2,3", "--output", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("  AREA    A0  USD          0.600  1.0000  -\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  AREA    A1  USD  "), std::string::npos) << run.out;
  // The exponent of this area is not checked, because the limit takes one pump off the 0.6 curve.
  // The row must end in 2, the first factor of the list at which that pump would pass 140000.
  EXPECT_NE(run.out.find("  2\n", run.out.find("  AREA    A1  USD  ")), std::string::npos)
      << run.out;
  const fs::path csv = work / "out" / "curve.csv";
  const auto header = Rows(csv).front();
  ASSERT_EQ(header[5], "held");
  // At 1.5 the limited pump comes to about 127500, still under its maximum; at 2 it would reach
  // about 151600 and is held.
  EXPECT_EQ(Row(csv, "1.5", "AREA    A1")[5], "0");
  EXPECT_EQ(Row(csv, "2", "AREA    A1")[5], "1");
  EXPECT_EQ(Row(csv, "3", "AREA    A1")[5], "1");
  EXPECT_EQ(Row(csv, "2", "AREA    A0")[5], "0");
  // The project's row counts the held values of both areas, here 0 and 1.
  EXPECT_EQ(Row(csv, "2", "project")[5], "1");
  // The base row holds the costs before: 100000 and 1000 (48 + 53 c) for c = 1 to 19.
  EXPECT_EQ(Row(csv, "1", "AREA    A1")[8], "11082000");
  // Without --keep no job's folder is left.
  EXPECT_FALSE(fs::exists(work / "out" / "x2"));
}

TEST_F(SweepTest, AKilledChildIsToldOnItsRowAndTheOthersFinish) {
  MakePlant(false);
  const Outcome run =
      Sweep({"--factors", "0.5,1.5,2,3", "--output", "out", "--keep"}, "ZE_KILL_FACTOR=2 ");
  // A failed job gives 1, while inputs refused before any job runs give 2, as the last test
  // expects.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("  factor  status  error lines\n"
                         "  0.5     done              0\n"
                         "  1.5     done              0\n"
                         "  2       failed  the job's process killed by signal 9 (Killed)\n"
                         "  3       done              0\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("factor 2 failed: the job's process killed by signal 9"),
            std::string::npos);
  // The others are fitted as ever.
  EXPECT_NE(run.out.find("  project     USD          0.600  1.0000  -\n"), std::string::npos)
      << run.out;
  const fs::path csv = work / "out" / "curve.csv";
  // A failed factor keeps its rows in the curve, with the status in column 2 and the reason in
  // column 3.
  EXPECT_EQ(Row(csv, "2", "project")[2], "1");
  EXPECT_EQ(Row(csv, "2", "project")[3], "the job's process killed by signal 9 (Killed)");
  EXPECT_EQ(Row(csv, "3", "project")[2], "0");
  const Json record = Json::parse(zetest::ReadFile(work / "out" / "sweep.json"));
  EXPECT_EQ(record["status"], 1);
  // The runs stand in the order of --factors, so index 2 is the factor 2 and index 3 the factor 3.
  EXPECT_EQ(record["runs"][2]["status"], 1);
  EXPECT_EQ(record["runs"][3]["status"], 0);
  // Even with --keep, the folder of a failed factor is removed and only those of finished jobs
  // stay.
  EXPECT_FALSE(fs::exists(work / "out" / "x2"));
  EXPECT_TRUE(fs::exists(work / "out" / "x3" / "project.json"));
  // Signal 9 cannot be caught, so the killed process had no chance to clean up after itself.
  EXPECT_EQ(Leftovers(work), std::vector<std::string>());
}

TEST_F(SweepTest, WrongInputsAreRefusedWithNothingWritten) {
  MakePlant(false);
  // An output folder that already holds a file must be refused, and the note shows afterwards that
  // its content was left alone.
  fs::create_directory(work / "full");
  zetest::WriteFile(work / "full" / "note.txt", "mine");
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--factors", "0.5,x", "--output", "out"},
       "ze-scale sweep: --factors \"0.5,x\": the factor \"x\" is not a number above 0\n"},
      {{"--factors", "1", "--output", "out"},
       "ze-scale sweep: --factors \"1\": no factor but 1, the base\n"},
      {{"--factors", "2", "--output", "out", "-j", "0"},
       "ze-scale sweep: --jobs 0: the number of jobs at once must be a whole number above 0\n"},
      {{"--factors", "2", "--output", "out", "--cm", "x"}, "ze-scale sweep: --cm x: "},
      {{"--factors", "2", "--output", "full"}, "ze-scale sweep: "},
      {{"--factors", "2", "--factors", "3", "--output", "out"},
       "ze-scale sweep: --factors: given more than once; give it once\n"},
  };
  for (const auto& c : cases) {
    const Outcome run = Sweep(c.args);
    EXPECT_EQ(run.status, 2) << c.error << run.err;
    // Only the start of the message is compared, so a case may give just the part that matters, as
    // the one for --cm does.
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    // The cases share one work folder, so this is checked after each of them, to tie a stray
    // folder to the case that made it.
    EXPECT_FALSE(fs::exists(work / "out")) << c.error;
  }
  EXPECT_EQ(zetest::ReadFile(work / "full" / "note.txt"), "mine");
}

}  // namespace
}  // namespace zecli_test
