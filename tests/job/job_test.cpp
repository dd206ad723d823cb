// The job library in the process: descriptions over a copy of the example
// plant, and the results, faults and files that come back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "job/job.h"
#include "support/test_support.h"
#include "textnum32.h"

namespace {

namespace fs = std::filesystem;

class JobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tmp = std::getenv("TMPDIR")) tmpdir = tmp;
    work = zetest::FreshFolder();
    fs::copy(fs::path(ZE_SOURCE_DIR) / "examples" / "plant", work / "plant",
             fs::copy_options::recursive);
  }

  void TearDown() override {
    // A test that points TMPDIR into its folder leaves the next test of
    // this process the temporary folder it had.
    if (tmpdir) {
      ::setenv("TMPDIR", tmpdir->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    std::error_code ec;
    fs::remove_all(work, ec);
  }

  // A job on the plant at factor 1.5, its paths taken from the work folder.
  zejob::Description Plant() const {
    zejob::Description job;
    job.startFolder = work;
    job.project = "plant";
    job.rules = "plant/rules.txt";
    job.factor = 1.5;
    return job;
  }

  std::string Saved() const { return zetest::ReadFile(work / "plant" / "project.json"); }

  fs::path work;
  std::optional<std::string> tmpdir;
};

struct FaultCase {
  const char* name;
  void (*change)(zejob::Description&);
  const char* field;
  const char* value;
  const char* text;  // a part of the fault's text
};

TEST_F(JobTest, EachFaultNamesItsFieldAndValue) {
  const FaultCase cases[] = {
      {"factor zero", [](zejob::Description& d) { d.factor = 0; }, "factor", "0",
       "the factor must be a finite number above 0"},
      {"factor NaN", [](zejob::Description& d) { d.factor = std::nan(""); }, "factor", "nan",
       "finite number"},
      {"no factor",
       [](zejob::Description& d) {
         d.factor.reset();
         d.areaFactors.clear();
       },
       "factor", "", "give exactly one of"},
      {"two factors",
       [](zejob::Description& d) {
         d.areaFactors = {{"AREA    REACTION", 150}};
       },
       "factor", "", "give exactly one of"},
      {"percent",
       [](zejob::Description& d) {
         d.factor.reset();
         d.areaFactors = {{"AREA    REACTION", 150}, {"AREA    UTILITIES", 0}};
       },
       "areaFactors[1]", "AREA    UTILITIES=0", "the percent must be a whole number above 0"},
      {"area twice",
       [](zejob::Description& d) {
         d.factor.reset();
         d.areaFactors = {{"AREA    REACTION", 150}, {"AREA    REACTION", 120}};
       },
       "areaFactors", "", "the area \"AREA    REACTION\" is given twice"},
      {"unknown area",
       [](zejob::Description& d) {
         d.factor.reset();
         d.areaFactors = {{"AREA    REACTON", 150}};
       },
       "areaFactors[0]", "AREA    REACTON=150", "did you mean \"AREA    REACTION\""},
      {"cm", [](zejob::Description& d) { d.cm = -1; }, "cm", "-1", "finite number above 0"},
      {"frequency", [](zejob::Description& d) { d.toHz = "55"; }, "toHz", "55",
       "the frequency must be 50 or 60"},
      {"voltage",
       [](zejob::Description& d) {
         d.voltages = {"480", "high"};
       },
       "voltages", "high", "each voltage must be a number above 0"},
      {"card name twice",
       [](zejob::Description& d) {
         d.cards = {"CpCards", "cpcards"};
       },
       "cards[1]", "cpcards", "given twice"},
      {"project", [](zejob::Description& d) { d.project = "nowhere"; }, "project", "",
       "nowhere: no such project folder or file"},
      {"rules", [](zejob::Description& d) { d.rules = "plant/none.txt"; }, "rules", "",
       "none.txt: no such file"},
      {"report", [](zejob::Description& d) { d.report = "plant/no/scale.rep"; }, "report",
       "plant/no/scale.rep", "scale.rep: cannot be written: no folder"},
      {"report over the rules", [](zejob::Description& d) { d.report = "plant/rules.txt"; },
       "report", "", "the report would overwrite"},
      {"change table over the report",
       [](zejob::Description& d) {
         d.report = "plant/out.txt";
         d.changes = "plant/out.txt";
       },
       "changes", "plant/out.txt", "the change table would overwrite"},
      {"output not empty", [](zejob::Description& d) { d.output = "plant"; }, "output", "plant",
       "the output folder is not empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    zejob::Description job = Plant();
    c.change(job);
    const auto faults = zejob::Check(job);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].field, c.field);
    if (*c.value) {
      EXPECT_EQ(faults[0].value, c.value);
    }
    EXPECT_NE(faults[0].text.find(c.text), std::string::npos) << faults[0].text;

    const zejob::Result result = zejob::Run(job);
    EXPECT_EQ(result.status, 2);
    ASSERT_EQ(result.faults.size(), 1u);
    EXPECT_EQ(result.faults[0].field, c.field);
  }
  EXPECT_FALSE(fs::exists(work / "plant" / "scale.rep"));
}

TEST_F(JobTest, TheValuesAreCheckedAllAndTheLinesNameTheFieldsAsTheHostNamesThem) {
  zejob::Description job = Plant();
  job.factor = 0;
  job.mm = 0;
  job.fromHz = "0";
  job.areaCards = {""};
  const auto faults = zejob::Check(job);
  ASSERT_EQ(faults.size(), 3u);  // the card name is checked with the files, after the values
  const auto option = [](std::string_view field) { return "--" + std::string(field); };
  EXPECT_EQ(zejob::FaultLine(faults[0], option),
            "--factor 0: the factor must be a finite number above 0");
  EXPECT_EQ(zejob::FaultLine(faults[1]), "mm 0: the factor must be a finite number above 0");
  EXPECT_EQ(zejob::FaultLine(faults[2]), "fromHz 0: the frequency must be 50 or 60");

  job = Plant();
  job.areaFactors = {{"A", 1}};
  EXPECT_EQ(zejob::FaultLine(zejob::Check(job).at(0), option),
            "give exactly one of --factor, --areaFactors and --areaFactorsFile");
  job = Plant();
  job.cards = {std::string(200, 'x')};
  EXPECT_EQ(zejob::FaultLine(zejob::Check(job).at(0)),
            "cards[0] \"" + std::string(200, 'x') +
                "\": an attribute name of 1 to 127 characters is expected");
}

TEST_F(JobTest, CheckWritesNothing) {
  const std::string before = Saved();
  zejob::Description job = Plant();
  job.output = "out";
  EXPECT_TRUE(zejob::Check(job).empty());
  job.output.reset();
  job.dryRun = true;
  EXPECT_TRUE(zejob::Check(job).empty());
  EXPECT_FALSE(fs::exists(work / "out"));
  EXPECT_EQ(Saved(), before);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(work / "plant"))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files.size(), 4u);
}

TEST_F(JobTest, ARunGivesTheTablesTheRecordAndThePathsItWrote) {
  zejob::Description job = Plant();
  job.output = "out";
  job.keepDecisions = true;
  job.showErrors = true;
  job.commandLine = {"host", "--a"};
  job.program = "a host 1.0";
  std::vector<std::string> messages;
  std::vector<double> progress;
  int told = 0;
  zejob::Sinks sinks;
  sinks.message = [&](std::string_view message) { messages.emplace_back(message); };
  sinks.progress = [&](std::string_view stage, double fraction) {
    if (stage == "scale") progress.push_back(fraction);
  };
  sinks.decision = [&](const zejob::Decision&) { ++told; };
  const std::string before = Saved();

  const zejob::Result result = zejob::Run(job, sinks);

  ASSERT_EQ(result.status, 0) << (result.faults.empty() ? "" : result.faults[0].text);
  EXPECT_EQ(Saved(), before);  // the copy in out/ was scaled and saved
  const fs::path out = work / "out";
  EXPECT_EQ(result.paths.jobFolder, out);
  EXPECT_EQ(result.paths.project, out / "project.json");
  EXPECT_EQ(result.paths.changes, out / "scale.csv");
  EXPECT_TRUE(result.paths.saved);
  EXPECT_FALSE(result.paths.temporary);
  for (const auto& file : {result.paths.project, result.paths.report, result.paths.errorReport,
                           result.paths.changes, result.paths.runRecord}) {
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
  }
  EXPECT_EQ(zetest::ReadFile(result.paths.runRecord), result.runRecord);
  const auto record = nlohmann::json::parse(result.runRecord);
  EXPECT_EQ(record.at("program"), "a host 1.0");
  EXPECT_EQ(record.at("command_line"), nlohmann::json({"host", "--a"}));
  EXPECT_EQ(record.at("counts").at("components_visited"), result.componentsVisited);

  // The decisions are the change table's rows, each told as well.
  const std::string table = zetest::ReadFile(result.paths.changes);
  const auto rows = std::count(table.begin(), table.end(), '\n') - 1;
  EXPECT_EQ(static_cast<long>(result.decisions.size()), rows);
  EXPECT_EQ(told, rows);
  long held = 0;
  for (const auto& decision : result.decisions) {
    if (decision.status == "held-min" || decision.status == "held-max") ++held;
  }
  EXPECT_EQ(held, static_cast<long>(result.held.size()));
  EXPECT_GT(held, 0);
  for (const auto& row : result.held) EXPECT_TRUE(row.lawValue && row.limit) << row.object;

  // The area table: the visited areas, then the project's sums.
  ASSERT_GE(result.areas.size(), 2u);
  EXPECT_EQ(result.areas.back().area, "project");
  int components = 0;
  for (std::size_t i = 0; i + 1 < result.areas.size(); ++i)
    components += result.areas[i].components;
  EXPECT_EQ(result.areas.back().components, components);
  EXPECT_EQ(result.areasVisited, static_cast<int>(result.areas.size()) - 1);
  ASSERT_FALSE(result.totals.empty());
  EXPECT_EQ(result.totals.back().area, "project");

  EXPECT_EQ(static_cast<int>(result.heldLines.size()), result.errorLines);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 1.0);
  EXPECT_EQ(result.project->ProjectName(), result.projectName);
  // What wrote the page is the result's to free.
  EXPECT_TRUE(fs::is_regular_file(result.paths.page));
  EXPECT_NE(result.workings, nullptr);
}

TEST_F(JobTest, StrictFindingsRefuseTheJobAndWriteNothing) {
  zetest::WriteFile(work / "rules.txt", "[AREA]\nCpAreaLength = 0,5\n");
  zejob::Description job = Plant();
  job.rules = "rules.txt";
  job.strict = true;
  job.dryRun = true;  // its folder goes again too
  // A dry run's own folder is made in the temporary folder: this test's.
  const fs::path temp = work / "tmp";
  fs::create_directories(temp);
  ::setenv("TMPDIR", temp.c_str(), 1);
  const auto folders = [&temp] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(temp))
      count += entry.path().filename().string().rfind("ze-scale-dry-run-", 0) == 0;
    return count;
  };
  const int before = folders();
  const zejob::Result result = zejob::Run(job);
  EXPECT_EQ(result.status, 3);
  ASSERT_FALSE(result.findings.empty());
  EXPECT_EQ(zejob::FindingLine(result.findings[0], work).rfind("rules.txt:2: [AREA]", 0), 0u)
      << zejob::FindingLine(result.findings[0], work);
  EXPECT_EQ(folders(), before);

  // Without `strict` they are told before the job runs, which then runs.
  job.strict = false;
  job.dryRun = false;
  std::vector<std::string> told;
  zejob::Sinks sinks;
  sinks.finding = [&](const zejob::Finding& finding) {
    told.push_back(zejob::FindingLine(finding, work));
  };
  EXPECT_EQ(zejob::Run(job, sinks).status, 0);
  EXPECT_FALSE(told.empty());
}

// A job whose rows all come: the stream rows and the card rows made once the
// pass is over too (a card field held at its maximum has the last row).
zejob::Description EveryKindOfRow(zejob::Description job) {
  job.output = "out";
  job.changesFormat = zejob::ChangesFormat::kJsonLines;
  job.cards = {"CpCards"};
  job.areaCards = {"CpAreaCards"};
  job.cardLimits = "plant/card-limits.txt";
  return job;
}

// The rows told are the change table's, in its order.
void ExpectTheChangeTable(const zejob::Result& result, const std::vector<zejob::Decision>& told) {
  ASSERT_EQ(result.status, 0) << (result.faults.empty() ? "" : result.faults[0].text);
  const auto text = [](const nlohmann::json& value) {
    return value.is_null() ? std::string() : value.get<std::string>();
  };
  std::istringstream lines(zetest::ReadFile(result.paths.changes));
  std::size_t count = 0;
  bool streams = false;
  for (std::string line; std::getline(lines, line); ++count) {
    ASSERT_LT(count, told.size());
    const auto row = nlohmann::json::parse(line);
    const zejob::Decision& decision = told[count];
    EXPECT_EQ(text(row.at("area")), decision.area) << count;
    EXPECT_EQ(text(row.at("object")), decision.object) << count;
    EXPECT_EQ(text(row.at("attribute")), decision.attribute) << count;
    EXPECT_EQ(text(row.at("status")), decision.status) << count;
    streams = streams || decision.area.empty();
  }
  EXPECT_EQ(told.size(), count);
  EXPECT_TRUE(streams);  // the plant's streams have rows, after every area's
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back().attribute.rfind("CpCards card", 0), 0u) << told.back().attribute;
}

// Each sink of the rows, the Decisions and the views, set alone or both at
// once, hears them one call at a time from one thread (not the caller's,
// which runs the module's pass), in the change table's order, the stream
// rows and the card rows made once the pass is over too; a slow sink is
// waited for before Run returns.
TEST_F(JobTest, TheDecisionSinksHearEveryRowInOrderFromOneThreadBeforeRunReturns) {
  struct Heard {
    std::vector<zejob::Decision> told;
    std::vector<std::thread::id> threads;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};

    void Take(const zejob::DecisionView& view) {
      if (inside.fetch_add(1) != 0) overlapped = true;
      if (told.size() % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      zejob::CopyInto(told.emplace_back(), view);
      threads.push_back(std::this_thread::get_id());
      inside.fetch_sub(1);
    }
  };
  for (const int which : {0, 1, 2}) {  // Decisions, views, both
    SCOPED_TRACE(which);
    Heard rows, views;
    zejob::Sinks sinks;
    if (which != 1)
      sinks.decision = [&](const zejob::Decision& decision) { rows.Take(zejob::ViewOf(decision)); };
    if (which != 0) sinks.decisionView = [&](const zejob::DecisionView& view) { views.Take(view); };

    zejob::Description job = EveryKindOfRow(Plant());
    job.output = "out" + std::to_string(which);
    const zejob::Result result = zejob::Run(job, sinks);

    for (Heard* heard : {&rows, &views}) {
      if (heard == &rows ? which == 1 : which == 0) continue;
      ExpectTheChangeTable(result, heard->told);
      EXPECT_FALSE(heard->overlapped);
      const auto& threads = heard->threads;
      ASSERT_FALSE(threads.empty());
      EXPECT_EQ(std::count(threads.begin(), threads.end(), threads[0]),
                static_cast<long>(threads.size()));
      if (process_cpu_count() > 1) {
        EXPECT_NE(threads[0], std::this_thread::get_id());
      }
    }
  }
}

// A decision sink (or view sink) that throws ends the job: no row is told
// after it, the fault is the exception's text, and the project is saved
// neither in place nor in part; the next job finds its folder free.
TEST_F(JobTest, AThrowingDecisionSinkEndsTheJobAndSavesNothing) {
  const std::string before = Saved();
  for (const bool view : {false, true}) {
    for (const int throwAt : {1, 40}) {
      SCOPED_TRACE(std::to_string(throwAt) + (view ? ", view" : ""));
      int calls = 0;
      const auto call = [&] {
        if (++calls == throwAt) throw std::runtime_error("the host gave up");
      };
      zejob::Sinks sinks;
      if (view) {
        sinks.decisionView = [&](const zejob::DecisionView&) { call(); };
      } else {
        sinks.decision = [&](const zejob::Decision&) { call(); };
      }
      const zejob::Result ended = zejob::Run(Plant(), sinks);
      EXPECT_EQ(ended.status, 1);
      ASSERT_FALSE(ended.faults.empty());
      EXPECT_EQ(ended.faults[0].text, "the host gave up");
      EXPECT_EQ(calls, throwAt);
      EXPECT_FALSE(ended.paths.saved);
      EXPECT_EQ(Saved(), before);
    }
  }
  EXPECT_EQ(zejob::Run(Plant()).status, 0);
}

TEST_F(JobTest, AJobEndedByAnExceptionLeavesTheRulesFileClosed) {
  fs::copy_file(work / "plant" / "rules.txt", work / "rules.txt");
  zejob::Description job = Plant();
  job.rules = "rules.txt";
  job.dryRun = true;
  zejob::Sinks sinks;
  sinks.decision = [](const zejob::Decision&) { throw std::runtime_error("the host gave up"); };
  const zejob::Result ended = zejob::Run(job, sinks);
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(ended.faults.at(0).text, "the host gave up");
  fs::remove_all(ended.paths.jobFolder);

  // The next job reads the file as it is now, not as the first one left it.
  zetest::WriteFile(work / "rules.txt", "[AREA]\nCpAreaLength = 0,5\n");
  job.strict = true;
  EXPECT_EQ(zejob::Run(job).status, 3);
}

TEST_F(JobTest, ADryRunSavesNothingAndRunsInAFolderOfItsOwn) {
  const std::string before = Saved();
  zejob::Description job = Plant();
  job.dryRun = true;
  const zejob::Result result = zejob::Run(job);
  ASSERT_EQ(result.status, 0);
  EXPECT_FALSE(result.paths.saved);
  EXPECT_TRUE(result.paths.temporary);
  EXPECT_EQ(Saved(), before);
  EXPECT_FALSE(fs::exists(work / "plant" / "scale.rep"));
  EXPECT_TRUE(fs::exists(result.paths.report));
  fs::remove_all(result.paths.jobFolder);
}

TEST_F(JobTest, JobsOnTwoThreadsRunOneAfterTheOther) {
  fs::copy(work / "plant", work / "plant2", fs::copy_options::recursive);
  zejob::Description first = Plant();
  zejob::Description second = Plant();
  second.project = "plant2";
  first.keepDecisions = second.keepDecisions = true;
  zejob::Result a, b;
  std::thread one([&] { a = zejob::Run(first); });
  std::thread two([&] { b = zejob::Run(second); });
  one.join();
  two.join();
  ASSERT_EQ(a.status, 0) << (a.faults.empty() ? "" : a.faults[0].text);
  ASSERT_EQ(b.status, 0) << (b.faults.empty() ? "" : b.faults[0].text);
  EXPECT_EQ(a.decisions.size(), b.decisions.size());
  EXPECT_EQ(zetest::ReadFile(work / "plant" / "project.json").size(),
            zetest::ReadFile(work / "plant2" / "project.json").size());
  // The change tables (the reports hold the time) are one another's.
  EXPECT_EQ(zetest::ReadFile(work / "plant" / "scale.csv"),
            zetest::ReadFile(work / "plant2" / "scale.csv"));
}

TEST_F(JobTest, TheRulesCheckAndTheAreaListStandAlone) {
  const zejob::Result clean = zejob::CheckRules(work / "plant", work / "plant" / "rules.txt");
  // The example's mixer, which no section reaches, is no finding (as for a
  // strict job): the check passes.
  EXPECT_EQ(clean.status, 0);
  ASSERT_EQ(clean.findings.size(), 1u);
  EXPECT_TRUE(clean.findings[0].unreached);
  zetest::WriteFile(work / "rules.txt", "[AREA]\nCpAreaLength = 0,5\n");
  const zejob::Result found = zejob::CheckRules(work / "plant", work / "rules.txt");
  EXPECT_EQ(found.status, 3);
  EXPECT_EQ(found.findings.at(0).line, 2);
  EXPECT_EQ(found.findings.at(0).file, work / "rules.txt");
  const zejob::Result missing = zejob::CheckRules(work / "plant", work / "none.txt");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.faults.at(0).field, "rules");

  const zejob::AreaList list = zejob::ListAreas(work / "plant");
  ASSERT_FALSE(list.fault);
  ASSERT_FALSE(list.areas.empty());
  EXPECT_EQ(list.areas[0].name, "AREA    FEED PREPARATION");
  EXPECT_GT(list.areas[0].components, 0);
  EXPECT_EQ(zejob::ListAreas(work / "none").fault->field, "project");
}

}  // namespace
