// Saving a project file: the whole file replaced at once, or not at all.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <utility>

#include "support/test_support.h"
#include "textnum32.h"
#include "zeapi.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProject = R"({"areas": [{"name": "A", "attributes": {"CpX": 1}}]})";

// Saves of this scope cut any project into pieces of about `bytes`, made
// and written on several threads, as a large project is saved.
class SavePieceBytes {
 public:
  explicit SavePieceBytes(const char* bytes) {
    if (bytes) ::setenv(kName, bytes, 1);
  }
  ~SavePieceBytes() { ::unsetenv(kName); }
  SavePieceBytes(const SavePieceBytes&) = delete;
  SavePieceBytes& operator=(const SavePieceBytes&) = delete;

 private:
  static constexpr const char* kName = "ZE_SAVE_PIECE_BYTES";
};

int FilesIn(const fs::path& folder) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

TEST(Save, WritesTheProjectAndKeepsThePermissions) {
  zetest::ScopedWorkDir dir;
  zetest::WriteFile("p.json", kProject);
  ::chmod("p.json", 0640);
  std::string error;
  auto project = CzeProject::Open("p.json", &error);
  ASSERT_TRUE(project) << error;
  EXPECT_EQ(project->Path(), "p.json");
  CzeProjectObject("A", kClassArea, *project, 0).SetValue("CpX", 2, "", 0);
  EXPECT_TRUE(project->IsModified());

  EXPECT_EQ(project->Save(&error), 1) << error;
  EXPECT_FALSE(project->IsModified());
  EXPECT_EQ(zetest::ReadFile("p.json"), project->ToJson());
  struct stat info {};
  ASSERT_EQ(::stat("p.json", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(FilesIn(dir.Path()), 1);  // no temporary file left
}

TEST(Save, AFailedSaveLeavesTheOldFileAndTellsWhy) {
  zetest::ScopedWorkDir dir;
  auto project = zetest::LoadProject(kProject, "p.json");
  // The name is taken by a folder: the rename cannot replace it.
  fs::create_directory("p.json");
  zetest::WriteFile("p.json/keep", "old");
  std::string error;
  EXPECT_EQ(project->Save(&error), 0);
  EXPECT_EQ(error, "p.json: cannot save (rename): Is a directory");
  EXPECT_EQ(zetest::ReadFile("p.json/keep"), "old");
  EXPECT_EQ(FilesIn(dir.Path()), 1);  // the temporary file is gone
}

TEST(Save, AMovedProjectIsSavedWhereItWasMovedAndTheOriginalIsLeftAlone) {
  zetest::ScopedWorkDir dir;
  zetest::WriteFile("p.json", kProject);
  std::string error;
  auto project = CzeProject::Open("p.json", &error);
  ASSERT_TRUE(project) << error;
  fs::create_directory("copy");
  project->SetPath("copy/p.json");
  CzeProjectObject("A", kClassArea, *project, 0).SetValue("CpX", 2, "", 0);

  EXPECT_EQ(project->Save(&error), 1) << error;
  EXPECT_EQ(zetest::ReadFile("copy/p.json"), project->ToJson());
  EXPECT_EQ(zetest::ReadFile("p.json"), kProject);
}

TEST(Save, NeedsAFolderAndAName) {
  zetest::ScopedWorkDir dir;
  std::string error;
  auto inMissingFolder = zetest::LoadProject(kProject, "missing/p.json");
  EXPECT_EQ(inMissingFolder->Save(&error), 0);
  EXPECT_EQ(error,
            "missing/p.json: cannot save (create a temporary file): No such file or "
            "directory");

  std::string loadError;
  auto unnamed = CzeProject::FromJson(kProject, nullptr, &loadError);
  ASSERT_TRUE(unnamed) << loadError;
  EXPECT_EQ(unnamed->Save(&error), 0);
  EXPECT_EQ(error, "the project has no file to be saved to");
}

TEST(Save, ALinkIsFollowedAndTheFileItNamesReplacedInItsOwnFolder) {
  zetest::ScopedWorkDir dir;
  fs::create_directory("store");
  zetest::WriteFile("store/real.json", kProject);
  fs::create_directory("project");
  fs::create_symlink("../store/real.json", "project/p.json");
  std::string error;
  auto project = CzeProject::Open("project/p.json", &error);
  ASSERT_TRUE(project) << error;
  CzeProjectObject("A", kClassArea, *project, 0).SetValue("CpX", 2, "", 0);

  EXPECT_EQ(project->Save(&error), 1) << error;
  EXPECT_TRUE(fs::is_symlink("project/p.json"));
  EXPECT_EQ(zetest::ReadFile("store/real.json"), project->ToJson());
  EXPECT_EQ(FilesIn("project"), 1);
  EXPECT_EQ(FilesIn("store"), 1);
}

// The superuser too: a file nobody may write is read-only on purpose.
TEST(Save, AFileThatMayNotBeWrittenIsRefusedAndKept) {
  zetest::ScopedWorkDir dir;
  zetest::WriteFile("p.json", kProject);
  ::chmod("p.json", 0444);
  auto project = zetest::LoadProject(kProject, "p.json");
  CzeProjectObject("A", kClassArea, *project, 0).SetValue("CpX", 2, "", 0);
  std::string error;
  EXPECT_EQ(project->Save(&error), 0);
  EXPECT_EQ(error, "p.json: cannot save (the file may not be written): Permission denied");
  EXPECT_EQ(zetest::ReadFile("p.json"), kProject);
  EXPECT_EQ(FilesIn(dir.Path()), 1);
}

// A write that fails part way through a text of many buffers (the file
// size limit here, early in the text or in its last buffer) fails the save
// with the write's own reason, however far ahead of the writes the text
// was made; the old file stays.
TEST(Save, AWriteThatFailsPartWayFailsTheSaveAndKeepsTheOldFile) {
  zetest::ScopedWorkDir dir;
  std::string json = R"({"areas": [{"name": "A", "attributes": {)";
  for (int i = 0; i < 40000; ++i) {
    json += (i ? ", " : "") + std::string("\"CpX") + std::to_string(i) + "\": 1.25";
  }
  json += "}}]}";
  zetest::WriteFile("p.json", kProject);
  auto project = zetest::LoadProject(json, "p.json");
  const rlim_t size = project->ToJson().size();
  // Written as made (on a thread of its own, or on one CPU by the thread
  // making the text), and in pieces on several threads (one that fails
  // late in the file among them).
  struct Case {
    rlim_t most;
    const char* pieces;
    unsigned cpus;  // 0: all there are
  };
  const Case cases[] = {{256 * 1024, nullptr, 0}, {size - 100, nullptr, 0},
                        {256 * 1024, nullptr, 1}, {size - 100, nullptr, 1},
                        {256 * 1024, "16384", 0}, {size - 100, "16384", 0}};
  for (const auto& [most, pieces, cpus] : cases) {
    const SavePieceBytes inPieces(pieces);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      set_process_cpu_share(cpus);
      // Within the limit the save is whole (elsewhere, not to touch p.json).
      std::string error;
      project->SetPath("q.json");
      const bool saved =
          project->Save(&error) == 1 && zetest::ReadFile("q.json") == project->ToJson();
      ::unlink("q.json");
      project->SetPath("p.json");
      // Past the limit a write fails with EFBIG rather than a signal.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{most, most};
      const bool failed = ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && project->Save(&error) == 0 &&
                          error == "p.json: cannot save (write): File too large";
      ::_exit(saved && failed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << most << (pieces ? " in pieces" : "") << (cpus == 1 ? " on one CPU" : "");
    EXPECT_TRUE(zetest::ReadFile("p.json") == kProject);  // (a whole text is too long to show)
    EXPECT_EQ(FilesIn(dir.Path()), 1);                    // the temporary file is gone
  }
}

// A project of `count` components in area A, with what the writer makes
// apart: names and texts spelled with escapes, number objects kept compact
// and not, lists in lists, empty ones, and a text longer than a buffer.
std::string Plant(int count) {
  std::string text = R"({"format": "ze-project 1", "areas": [{"name": "A", "attributes": {"CpX": 1},
    "components": [)";
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += std::string(i ? ",\n" : "\n") + R"({"name": "P\"-)" + n + R"(\u00e9", "class": 100,
      "attributes": {"CpFlow": {"value": 1.50, "units": "GPM"}, "CpOdd": {"units": "M", "value": -0},
        "C\u0070Raw": "r", "CpNote": ")" +
            std::string(i == 2 ? 70000 : 3, 'n') +
            R"("}, "bulks": [{"id": 7115, "entries": []}], "colour": [)" + n +
            R"(, [], {}, [[["x"]]]]})";
  }
  return text + R"(]}, {"name": "B", "components": [{"name": "Q"}]}], "extra": [1, 2, 3, 4, 5]})";
}

// In pieces of any size, however the lists and objects are cut, the file
// is the text of one thread; a project changed after the load too.
TEST(Save, InPiecesOnSeveralThreadsGivesTheTextOfOne) {
  for (const int count : {0, 1, 5, 40}) {
    zetest::ScopedWorkDir dir;
    auto project = zetest::LoadProject(Plant(count), "p.json");
    ASSERT_TRUE(project) << count;
    CzeProjectObject("A", kClassArea, *project, 0).SetValue("CpX", 2, "", 0);
    const std::string text = project->ToJson();
    for (const char* bytes : {"1", "300", "4096", "1000000"}) {
      const SavePieceBytes pieces(bytes);
      std::string error;
      ASSERT_EQ(project->Save(&error), 1) << error;
      EXPECT_TRUE(zetest::ReadFile("p.json") == text) << count << " components, " << bytes;
      EXPECT_EQ(FilesIn(dir.Path()), 1);
    }
  }
}

// A save killed half way leaves its temporary file; the next save removes
// it, but not one of a save that still runs.
TEST(Save, RemovesTheTemporaryFilesOfSavesWhoseProcessIsGone) {
  zetest::ScopedWorkDir dir;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = ".p.json.ze-save-" + std::to_string(child) + ".Ab12Cd";
  const std::string running = ".p.json.ze-save-" + std::to_string(::getppid()) + ".Ef34Gh";
  zetest::WriteFile(dead, "{\"areas\"");
  zetest::WriteFile(running, "{");
  zetest::WriteFile(".p.json.unrelated", "{");
  auto project = zetest::LoadProject(kProject, "p.json");
  std::string error;
  ASSERT_EQ(project->Save(&error), 1) << error;
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(".p.json.unrelated"));
}

}  // namespace
