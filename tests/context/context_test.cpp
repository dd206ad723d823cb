// The scaling context: construction in both modes, what it opens and reads,
// copies and assignment, and destruction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "context/module_state.h"
#include "context/report_line.h"
#include "keydata32.h"
#include "support/test_support.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace {

namespace fs = std::filesystem;
using zetest::ReadFile;
using zetest::WriteFile;

// Sets an environment setting for the life of the object (unset: null).
class ScopedSetting {
 public:
  // The old value is copied into a string before anything is set, because the pointer from getenv
  // need not stay good once setenv or unsetenv has run.
  ScopedSetting(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      // A null value removes the setting, while an empty string sets it to nothing. The login test
      // needs both.
      unsetenv(name);
    }
  }
  // Restores the earlier value, or removes the setting again if there was none.
  ~ScopedSetting() {
    if (m_old) {
      setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }

 private:
  std::string m_name;
  // Empty when the setting did not exist before. A setting that existed with an empty value is
  // held as an empty string, so it comes back as such.
  std::optional<std::string> m_old;
};

// The argument is pasted in as raw JSON, so it must be a complete array. The default gives a
// project without configurations.
std::string Project(const std::string& configurations = "[]") {
  return R"({"format": "ze-project 1", "project": "PLANT", "scenario": "BASE",
    "areas": [{"name": "A1", "attributes": {"CpAreaLength": 10}}],
    "configurations": )" +
         configurations + "}";
}

// Judges whether a rules file is open by asking for its AREA section. Every rules file written in
// these tests therefore needs an [AREA] section, or the answer would be no even while it is open.
bool RulesOpen(const char* path) { return _ze_ld_27(path, "AREA") != 0; }

class ContextTest : public ::testing::Test {
 protected:
  // The members are constructed before this body runs, so the file is written with the work
  // directory already in place.
  ContextTest() { WriteFile("rules.ini", "[AREA]\nCpAreaLength = 0.6\n"); }

  // Declared first and so destroyed last: the captures below, and the contexts local to a test,
  // are gone before the directory is.
  zetest::ScopedWorkDir dir;
  zetest::CapturedMessages messages;
  zetest::CapturedStatus status;
};

TEST_F(ContextTest, HostedContextOpensItsFilesAndLeavesTheProjectToTheCaller) {
  // Both reports start with old text, so that finding them empty below shows that the constructor
  // emptied them.
  WriteFile("scaleError.rep", "left from an earlier job\n");
  WriteFile("report.txt", "old report\n");
  auto project = zetest::LoadProject(Project());
  // Any start value other than 5 would do. It shows that the constructor sets the progress itself.
  g_fProgress = 42;
  std::string projectName = "PLANT";
  {
    CzeScale ctx(projectName.c_str(), "BASE", "rules.ini", "whatever", "report.txt", 0,
                 project.get());
    EXPECT_EQ(ctx.IsValid(), 1);
    EXPECT_EQ(ctx.m_bOwnProject, 0);
    EXPECT_EQ(ctx.m_pProject, project.get());
    EXPECT_EQ(ctx.m_bReport, 0);
    EXPECT_EQ(ctx.m_nErrors, 0);
    EXPECT_EQ(ctx.m_pCardLimits, nullptr);
    // A different address with the same text: the context holds its own copy of the name, not the
    // caller's pointer.
    EXPECT_NE(ctx.m_pszProjectName, projectName.c_str());
    EXPECT_STREQ(ctx.m_pszProjectName, "PLANT");
    EXPECT_STREQ(ctx.m_pszScenarioName, "BASE");
    EXPECT_STREQ(ctx.m_pszRulesFile, "rules.ini");
    EXPECT_STREQ(ctx.m_pszReportFile, "report.txt");
    EXPECT_STREQ(ctx.m_pszErrorFile, "scaleError.rep");
    EXPECT_EQ(g_fProgress, 5);
    EXPECT_EQ(status.inits, std::vector<std::string>{"Change Plant Capacity"});
    EXPECT_TRUE(RulesOpen("rules.ini"));
    EXPECT_EQ(ReadFile("scaleError.rep"), "");
    EXPECT_EQ(ReadFile("report.txt"), "");
  }
  EXPECT_FALSE(RulesOpen("rules.ini"));
  EXPECT_EQ(status.closes, 1);
  // With the mode argument 0 the project stays the caller's, so it must still be usable after the
  // context has gone.
  EXPECT_TRUE(project->IsValid());
  EXPECT_EQ(messages.Lines(), std::vector<std::string>{});
}

TEST_F(ContextTest, FilesThatCannotBeOpenedAreAnnouncedAndTheContextStaysValid) {
  auto project = zetest::LoadProject(Project());
  {
    CzeScale ctx("PLANT", "BASE", "missing.ini", "", "no/such/folder/report.txt", 0, project.get());
    EXPECT_EQ(ctx.IsValid(), 1);
    EXPECT_EQ(ctx.m_fpReport, nullptr);
    EXPECT_NE(ctx.m_fpErrors, nullptr);
    // Lines for a report that is not there are dropped.
    ctx.m_bReport = 1;
    // The report switch is on here, so it is the null stream and not the switch that drops the
    // line. The message list below must hold the constructor's two messages and nothing from these
    // calls.
    zescale::FormatLine(ctx, "line");
    ctx.AddToReport(0);
  }
  EXPECT_EQ(messages.Lines(),
            (std::vector<std::string>{"File: missing.ini cannot be opened",
                                      "Cannot create Report File no/such/folder/report.txt."}));
}

// Null names stay null instead of becoming empty texts, and the rules file is opened although the
// context is invalid.
TEST_F(ContextTest, MissingProjectMakesTheContextInvalid) {
  CzeScale ctx(nullptr, nullptr, "rules.ini", nullptr, "report.txt", 0, nullptr);
  EXPECT_EQ(ctx.IsValid(), 0);
  EXPECT_EQ(ctx.m_pszProjectName, nullptr);
  EXPECT_EQ(ctx.m_pszScenarioName, nullptr);
  EXPECT_TRUE(RulesOpen("rules.ini"));
}

TEST_F(ContextTest, PipeSettingsComeFromTheProjectConfiguration) {
  struct Case {
    const char* name;
    const char* configurations;
    // What the wall standard holds before construction. It matters when the project names no wall
    // standard, since the held text can then stay and decide the number.
    const char* wallBefore;
    const char* units;
    const char* wall;
    const char* flange;
    // Expected g_nPipeStandard, where 9 means that the constructor left it alone.
    int standard;
  };
  // The case table keeps a pointer into this string, so it must outlive the table.
  const std::string unitsItem = R"([{"class": 2229, "items": [{"class": 2233,
      "attributes": {"UmPipeDiameterInputUnits": "MM"}}]}])";
  // A wall standard in the project wins and the flange is not taken over: PN with flange JIS
  // leaves the flange at KEEP and gives 2. Without one, the flange is stored, or ASME if that is
  // absent too, and a wall already held stays: held PN with flange asme still gives 2. An empty
  // wall is filled from a given flange: Din En is copied and gives 2, JIS becomes GB and gives 1.
  // Case does not matter, as din en shows.
  const Case cases[] = {
      {"no configuration", "[]", "", "KEEP", "", "KEEP", 9},
      {"units item", unitsItem.c_str(), "", "MM", "", "KEEP", 9},
      {"item without units", R"([{"class": 2229, "items": [{"class": 2233, "attributes": {}}]}])",
       "", "INCH", "", "KEEP", 9},
      {"config without item", R"([{"class": 2229, "attributes": {}}])", "", "KEEP", "", "KEEP", 9},
      {"wall PN", R"([{"class": 2211, "attributes": {"GpPipeWallThicknessStandard": "PN",
                                                     "GpPipeFlangeRatingStandard": "JIS"}}])",
       "", "KEEP", "PN", "KEEP", 2},
      {"wall ASME", R"([{"class": 2211, "attributes": {"GpPipeWallThicknessStandard": "ASME"}}])",
       "DIN EN", "KEEP", "ASME", "KEEP", 1},
      {"neither", R"([{"class": 2211, "attributes": {}}])", "", "KEEP", "", "ASME", 1},
      {"neither, wall held DIN EN", R"([{"class": 2211, "attributes": {}}])", "din en", "KEEP",
       "din en", "ASME", 2},
      {"flange DIN EN",
       R"([{"class": 2211, "attributes": {"GpPipeFlangeRatingStandard": "Din En"}}])", "", "KEEP",
       "Din En", "Din En", 2},
      {"flange ASME", R"([{"class": 2211, "attributes": {"GpPipeFlangeRatingStandard": "asme"}}])",
       "PN", "KEEP", "PN", "asme", 2},
      {"flange other", R"([{"class": 2211, "attributes": {"GpPipeFlangeRatingStandard": "JIS"}}])",
       "", "KEEP", "GB", "JIS", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These globals outlast each context, so every round sets them again. Otherwise a case would
    // see what the one before it left.
    text_copy(g_szPipeDiameterUnits, "KEEP");
    text_copy(g_szWallThicknessStandard, c.wallBefore);
    text_copy(g_szFlangeRatingStandard, "KEEP");
    g_nPipeStandard = 9;
    auto project = zetest::LoadProject(Project(c.configurations));
    CzeScale ctx("PLANT", "BASE", "rules.ini", "", "report.txt", 0, project.get());
    EXPECT_STREQ(g_szPipeDiameterUnits, c.units);
    EXPECT_STREQ(g_szWallThicknessStandard, c.wall);
    EXPECT_STREQ(g_szFlangeRatingStandard, c.flange);
    EXPECT_EQ(g_nPipeStandard, c.standard);
  }
}

// A standalone context opens <root>/PLANT/BASE/project.json for its login.
class StandaloneTest : public ContextTest {
 protected:
  // The base class is constructed first, so dir is ready when its path is used here. The setting
  // is also restored before the directory goes.
  StandaloneTest() : root("ZE_PROJECTS_DIR", dir.Path().c_str()) {
    fs::create_directories("PLANT/BASE");
    WriteFile("PLANT/BASE/project.json", Project());
  }
  ScopedSetting root;
};

TEST_F(StandaloneTest, LoginIsTheSettingsUserCheckedAgainstTheUsersFile) {
  struct Case {
    const char* users;
    const char* setting;
    int valid;
  };
  // Unset and empty both log in as BM. A name in the setting replaces BM entirely, so PLANNER
  // fails against a file that lists only BM.
  const Case cases[] = {
      {"BM\n", nullptr, 1},   {"SOMEONE\n", nullptr, 0}, {"PLANNER\n", "PLANNER", 1},
      {"BM\n", "PLANNER", 0}, {"BM\n", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.users << (c.setting ? c.setting : "<unset>"));
    WriteFile("users", c.users);
    ScopedSetting user("ZE_SCALE_USER", c.setting);
    // Removed in each round, so that the checks below prove this round's context created both
    // reports, even when its login failed.
    fs::remove("report.txt");
    fs::remove("scaleError.rep");
    CzeScale ctx("PLANT", "BASE", "rules.ini", "", "report.txt", 1, nullptr);
    EXPECT_EQ(ctx.IsValid(), c.valid);
    EXPECT_EQ(ctx.m_bOwnProject, 1);
    // A failed login still leaves a project object, the rules and both
    // reports open.
    ASSERT_NE(ctx.m_pProject, nullptr);
    EXPECT_EQ(ctx.m_pProject->IsValid(), c.valid);
    EXPECT_TRUE(RulesOpen("rules.ini"));
    EXPECT_TRUE(fs::exists("report.txt"));
    EXPECT_TRUE(fs::exists("scaleError.rep"));
  }
}

TEST_F(StandaloneTest, ProjectLivesUntilTheLastCopyIsDestroyed) {
  WriteFile("users", "BM\n");
  ScopedSetting user("ZE_SCALE_USER", nullptr);
  const std::string before = ReadFile("PLANT/BASE/project.json");
  auto original =
      std::make_unique<CzeScale>("PLANT", "BASE", "rules.ini", "", "report.txt", 1, nullptr);
  ASSERT_EQ(original->IsValid(), 1);
  auto copy = std::make_unique<CzeScale>(*original);
  // Changes the length from 10 to 20 in the shared project. The file must keep its old text until
  // that project is destroyed.
  CzeProjectObject area("A1", kClassArea, *copy->m_pProject, 0);
  area.SetValue("CpAreaLength", 20.0, "", 0);

  original.reset();
  EXPECT_TRUE(copy->m_pProject->IsValid());
  EXPECT_EQ(ReadFile("PLANT/BASE/project.json"), before);
  EXPECT_TRUE(RulesOpen("rules.ini"));

  copy.reset();
  // The project was destroyed with the last copy, which saved the change.
  EXPECT_NE(ReadFile("PLANT/BASE/project.json"), before);
  EXPECT_FALSE(RulesOpen("rules.ini"));
}

TEST_F(ContextTest, CopySharesProjectAndReportsAndHoldsItsOwnTextsAndRulesOpen) {
  auto project = zetest::LoadProject(Project());
  auto original =
      std::make_unique<CzeScale>("PLANT", "BASE", "rules.ini", "", "report.txt", 0, project.get());
  original->m_bReport = 1;
  original->m_dMM = 1.25;
  text_copy(original->m_szUnits, "METRIC");
  original->Set_WIRE_SIZE_UNITS_INPUT("M");
  zescale::FormatLine(*original, "first|");
  original->AddToReport(0);

  auto copy = std::make_unique<CzeScale>(*original);
  EXPECT_EQ(copy->m_pProject, project.get());
  EXPECT_EQ(copy->m_fpReport, original->m_fpReport);
  EXPECT_EQ(copy->m_fpErrors, original->m_fpErrors);
  // The texts are duplicated, so each context can release its own without touching the other's.
  EXPECT_NE(copy->m_pszRulesFile, original->m_pszRulesFile);
  EXPECT_STREQ(copy->m_pszRulesFile, "rules.ini");
  EXPECT_STREQ(copy->m_pszErrorFile, "scaleError.rep");
  EXPECT_EQ(copy->m_bReport, 1);
  EXPECT_EQ(copy->m_dMM, 1.25);
  EXPECT_STREQ(copy->m_szUnits, "METRIC");
  EXPECT_STREQ(copy->m_szLine, "first|");
  EXPECT_STREQ(copy->m_strWireSizeUnits.Text(), "M");

  original.reset();
  // The copy holds the rules file open in its own right, so the original's destruction does not
  // close it.
  EXPECT_TRUE(RulesOpen("rules.ini"));
  EXPECT_TRUE(project->IsValid());
  EXPECT_EQ(status.closes, 0);  // the copy still shows the status window
  zescale::FormatLine(*copy, "second");
  copy->AddToReport(0);
  // Closing also flushes what is still buffered, so the file can be read back in full on the next
  // line.
  copy->m_fpReport.reset();  // the last holder closes the stream
  EXPECT_EQ(ReadFile("report.txt"), "first|second");
  copy.reset();
  EXPECT_EQ(status.closes, 1);  // closed by the last holder
}

// Assigning one live context to another leaves the status window that
// both show open; the last context to go closes it.
TEST_F(ContextTest, AssignmentKeepsTheStatusWindowOpenUntilTheLastContextGoes) {
  auto project = zetest::LoadProject(Project());
  {
    CzeScale a("PLANT", "BASE", "rules.ini", "", "a.txt", 0, project.get());
    CzeScale c("PLANT", "BASE", "rules.ini", "", "c.txt", 0, project.get());
    c = a;
    EXPECT_EQ(status.closes, 0);
    {
      // A third holder that comes and goes while the other two live. Neither its assignment nor
      // its end may close the window.
      CzeScale b(c);
      b = a;
    }
    EXPECT_EQ(status.closes, 0);
  }
  EXPECT_EQ(status.closes, 1);
}

TEST_F(ContextTest, AssignmentGivesUpWhatTheTargetHeldAndSharesTheSource) {
  WriteFile("other.ini", "[AREA]\nCpAreaLength = 1\n");
  auto project = zetest::LoadProject(Project());
  auto other = zetest::LoadProject(Project());
  // The target starts with a rules file, report and project of its own, so the assignment has
  // something to give up. Both projects are declared earlier and outlive it.
  CzeScale target("PLANT", "BASE", "other.ini", "", "other.txt", 0, other.get());
  {
    CzeScale source("PLANT", "BASE", "rules.ini", "", "report.txt", 0, project.get());
    source.m_nErrors = 3;
    target = source;
    // The target was the only holder of other.ini, so taking over the source's rules closes it.
    EXPECT_FALSE(RulesOpen("other.ini"));
    EXPECT_TRUE(RulesOpen("rules.ini"));
    EXPECT_EQ(target.m_pProject, project.get());
    EXPECT_EQ(target.m_fpReport, source.m_fpReport);
    EXPECT_STREQ(target.m_pszReportFile, "report.txt");
    EXPECT_EQ(target.m_nErrors, 3);
  }
  // The source is gone, so only the target's own hold keeps the file open.
  EXPECT_TRUE(RulesOpen("rules.ini"));

  CzeScale& self = target;
  // The target is now the sole holder of its rules and report. An assignment that released them
  // before taking them from the same object would lose both.
  target = self;
  EXPECT_TRUE(RulesOpen("rules.ini"));
  EXPECT_STREQ(target.m_pszRulesFile, "rules.ini");
  EXPECT_EQ(target.m_pProject, project.get());
  EXPECT_NE(target.m_fpReport, nullptr);
  EXPECT_EQ(messages.Lines(), std::vector<std::string>{});
}

}  // namespace
