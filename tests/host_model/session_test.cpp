// Starting the platform, logging in and opening projects by their names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "zeapi.h"

namespace {

namespace fs = std::filesystem;

// These tests build a projects root in a scratch folder and drive the platform through it in the
// order a program needs: zeInitialize takes the root, zeLogin turns a name into a number, and
// CzeProject opens a project for that number. Refusals are checked by the result and by the exact
// lines that CapturedMessages collects. The platform's state is shared by the whole process, so
// the fixture ends it after each test, and tests that need it start it themselves.
constexpr const char* kPlant = R"({"project": "PLANT", "scenario": "BASE",
  "areas": [{"name": "A", "attributes": {"CpX": 1}}]})";

// A projects root with two users and one project, set as ZE_PROJECTS_DIR.
class Session : public ::testing::Test {
 protected:
  // The byte order mark is a literal of its own because a hex escape takes every hex digit that
  // follows: joined to the text, \xBF would swallow the A and B of the first user. The variable is
  // set here because zeInitialize, called later by the test, depends on it.
  Session() {
    root = dir.Path() / "projects";
    fs::create_directories(root / "PLANT" / "BASE");
    // Saved by an editor that writes a byte order mark and CR LF line ends.
    zetest::WriteFile(root / "users",
                      "\xEF\xBB\xBF"
                      "AB\r\n  BM \n\nCD\n");
    zetest::WriteFile(Plant(), kPlant);
    ::setenv("ZE_PROJECTS_DIR", root.c_str(), 1);
  }
  // Runs before `dir` is destroyed, and also after tests that never started the platform or
  // already ended it, so zeTerminate has to bear being called in those states.
  ~Session() override {
    zeTerminate();
    ::unsetenv("ZE_PROJECTS_DIR");
  }
  fs::path Plant() const { return root / "PLANT" / "BASE" / "project.json"; }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A refused login
  // leaves `user` alone, so the caller then gets 0, which is no user's number as lines count from
  // 1.
  long LogIn(const char* name) {
    long user = 0;
    EXPECT_EQ(zeLogin(name, &user), 1) << name;
    return user;
  }

  zetest::ScopedWorkDir dir;
  fs::path root;
};

// The blank third line still counts, which makes CD number 4, while the spaces around BM and the
// CR after AB are not part of the names.
TEST_F(Session, UsersAreNumberedByTheirLineInTheUsersFile) {
  long user = -1;
  EXPECT_EQ(zeLogin("BM", &user), 0);  // not started yet
  EXPECT_EQ(user, -1);
  ASSERT_EQ(zeInitialize("Korvan Engineering Analyzer"), 1);
  EXPECT_EQ(LogIn("AB"), 1);
  EXPECT_EQ(LogIn("BM"), 2);
  EXPECT_EQ(LogIn("CD"), 4);
  EXPECT_STREQ(zeUserName(2), "BM");
  // An unknown name, another case, an empty name that must not match the blank line, and a mere
  // prefix of BM.
  for (const char* stranger : {"XY", "bm", "", "B"}) {
    user = -1;
    EXPECT_EQ(zeLogin(stranger, &user), 0) << stranger;
    EXPECT_EQ(user, -1);
  }
  EXPECT_EQ(zeLogin(nullptr, &user), 0);
  // Ending the platform forgets the users as well: number 2 has no name any more and BM cannot log
  // in.
  zeTerminate();
  EXPECT_EQ(zeUserName(2), nullptr);
  EXPECT_EQ(zeLogin("BM", &user), 0);
}

TEST_F(Session, TheProjectsRootDefaultsToTheCurrentFolder) {
  ::unsetenv("ZE_PROJECTS_DIR");
  fs::current_path(root);
  ASSERT_EQ(zeInitialize("app"), 1);
  // A root kept as a relative path would now be looked up in the parent of `projects`, where there
  // is no PLANT folder, and the open below would fail.
  fs::current_path(dir.Path());  // the root stays where it was
  const long user = LogIn("BM");
  CzeProject project(user, "PLANT", "BASE", 0, nullptr, nullptr, 0);
  EXPECT_TRUE(project.IsValid());
}

TEST_F(Session, AProjectsRootThatIsNoFolderFailsToStart) {
  zetest::CapturedMessages messages;
  ::setenv("ZE_PROJECTS_DIR", (root / "nowhere").c_str(), 1);
  EXPECT_EQ(zeInitialize("app"), 0);
  EXPECT_EQ(messages.Lines(),
            std::vector<std::string>{"Projects folder " + (root / "nowhere").string() +
                                     " is not a folder"});
}

TEST_F(Session, OpensAProjectByItsNames) {
  ASSERT_EQ(zeInitialize("app"), 1);
  const long user = LogIn("BM");
  CzeProject project(user, "PLANT", "BASE", 0, nullptr, nullptr, 0);
  ASSERT_TRUE(project.IsValid());
  EXPECT_STREQ(project.ObjectName(), "PLANT");
  EXPECT_EQ(fs::path(project.Path()), Plant());
  EXPECT_TRUE(CzeProjectObject("A", kClassArea, project, 0).IsValid());
}

TEST_F(Session, RefusesNamesThatLeaveTheirFolder) {
  ASSERT_EQ(zeInitialize("app"), 1);
  const long user = LogIn("BM");
  // A project one level up that a bad name could reach.
  fs::create_directories(root / "BASE");
  zetest::WriteFile(root / "BASE" / "project.json", kPlant);
  // Joined to the root unchecked, an empty name, "." or "PLANT/.." with BASE would all lead to the
  // file just written, so a missing check opens a project instead of failing for want of a file.
  // The backslash is refused too, though POSIX allows it in a file name.
  const std::pair<const char*, const char*> names[] = {
      {"", "BASE"},      {"PLANT", ""},        {".", "BASE"},         {"..", "BASE"},
      {"PLANT", ".."},   {"PLANT/..", "BASE"}, {"PLANT\\..", "BASE"}, {"/etc", "BASE"},
      {nullptr, "BASE"}, {"PLANT", nullptr},
  };
  for (const auto& [projectName, scenarioName] : names) {
    // Captured anew for each pair, so exactly one message is expected per refusal.
    zetest::CapturedMessages messages;
    CzeProject project(user, projectName, scenarioName, 0, nullptr, nullptr, 0);
    EXPECT_FALSE(project.IsValid())
        << (projectName ? projectName : "null") << " / " << (scenarioName ? scenarioName : "null");
    // A null name is shown as an empty one, giving "Project , scenario BASE: ..." for the first
    // null pair.
    const std::string expected = std::string("Project ") + (projectName ? projectName : "") +
                                 ", scenario " + (scenarioName ? scenarioName : "") +
                                 ": not a valid project or scenario name";
    EXPECT_EQ(messages.Lines(), std::vector<std::string>{expected});
  }
}

TEST_F(Session, RefusesUsersNotLoggedInAndUsersWithoutAccess) {
  ASSERT_EQ(zeInitialize("app"), 1);
  {
    zetest::CapturedMessages messages;
    // 2 is the number BM would get, but knowing it is not enough without a login.
    CzeProject project(2, "PLANT", "BASE", 0, nullptr, nullptr, 0);
    EXPECT_FALSE(project.IsValid());
    EXPECT_EQ(messages.Lines(),
              std::vector<std::string>{"Project PLANT, scenario BASE: user 2 is not logged in"});
  }
  // The plain plant has no "access" member and opens for BM in the other tests; with the list,
  // only the users named in it get in.
  zetest::WriteFile(Plant(), R"({"access": ["AB"], "areas": []})");
  const long bm = LogIn("BM");
  const long ab = LogIn("AB");
  {
    zetest::CapturedMessages messages;
    CzeProject project(bm, "PLANT", "BASE", 0, nullptr, nullptr, 0);
    EXPECT_FALSE(project.IsValid());
    EXPECT_EQ(messages.Lines(), std::vector<std::string>{"Project PLANT: user BM has no access"});
  }
  EXPECT_TRUE(CzeProject(ab, "PLANT", "BASE", 0, nullptr, nullptr, 0).IsValid());
}

TEST_F(Session, ALoadFailureIsShownToTheUser) {
  ASSERT_EQ(zeInitialize("app"), 1);
  const long user = LogIn("BM");
  zetest::WriteFile(Plant(), "{\n  \"areas\": 5\n}");
  zetest::CapturedMessages messages;
  CzeProject project(user, "PLANT", "BASE", 0, nullptr, nullptr, 0);
  EXPECT_FALSE(project.IsValid());
  EXPECT_EQ(messages.Lines(),
            std::vector<std::string>{Plant().string() + ":2:12: areas: expected an array"});

  zetest::CapturedMessages missing;
  EXPECT_FALSE(CzeProject(user, "PLANT", "OTHER", 0, nullptr, nullptr, 0).IsValid());
  EXPECT_EQ(missing.Lines(),
            std::vector<std::string>{(root / "PLANT" / "OTHER" / "project.json").string() +
                                     ": cannot be read: No such file or directory"});
}

// The save happens when the project is destroyed, so each project lives in a block of its own and
// the file is read after the block ends.
TEST_F(Session, AProjectOpenedByNamesIsSavedWhenItChanged) {
  ASSERT_EQ(zeInitialize("app"), 1);
  const long user = LogIn("BM");
  {
    CzeProject project(user, "PLANT", "BASE", 0, nullptr, nullptr, 0);
    ASSERT_TRUE(project.IsValid());
  }
  EXPECT_EQ(zetest::ReadFile(Plant()), kPlant);  // untouched: not even rewritten
  std::string saved;
  {
    CzeProject project(user, "PLANT", "BASE", 0, nullptr, nullptr, 0);
    CzeProjectObject("A", kClassArea, project, 0).SetValue("CpX", 2, "", 0);
    // Taken while the project still exists, to compare with what its destruction writes.
    saved = project.ToJson();
  }
  EXPECT_EQ(zetest::ReadFile(Plant()), saved);
  // Shows that the change itself reached the text, which equal texts alone would not prove.
  EXPECT_NE(saved.find("\"CpX\": 2"), std::string::npos);
}

// The project has a path and a change, as in the test above, yet destroying it leaves the file as
// it was: one made from text is written only by an explicit Save.
TEST_F(Session, AProjectLoadedFromTextIsNeverSavedBehindTheCallersBack) {
  zetest::WriteFile("p.json", kPlant);
  {
    auto project = zetest::LoadProject(kPlant, "p.json");
    CzeProjectObject("A", kClassArea, *project, 0).SetValue("CpX", 2, "", 0);
  }
  EXPECT_EQ(zetest::ReadFile("p.json"), kPlant);
}

}  // namespace
