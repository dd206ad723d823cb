// What users and machines do to a job: reports aimed at inputs through
// links, protected and linked project files, two jobs at once, full and
// read-only disks, control bytes in messages, and hostile inputs. Each ends
// with a clear message and its exit status, and a refused or failed job
// leaves everything on disk as it was.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace zecli_test {
namespace {

std::vector<std::string> Job(std::vector<std::string> more, const std::string& project = "plant") {
  std::vector<std::string> args = {project, "--rules", project + "/rules.txt"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

bool HasRawControlBytes(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) return true;
  }
  return false;
}

// A job started in the background that stops itself at the first kill
// point named `at` (ZE_PAUSE_AT), so that a test can act while it is held
// there: another job, an edit of its inputs. Its output goes to
// `name`.out and `name`.err in the working folder.
class HeldJob {
 public:
  HeldJob(const fs::path& work, const std::vector<std::string>& args, const std::string& at,
          const std::string& name = "held")
      : m_out(work / (name + ".out")), m_err(work / (name + ".err")) {
    std::string command = "exec env TMPDIR=" + Quoted(work.string()) +
                          " ZE_PAUSE_AT=" + Quoted(at) + " " + Quoted(ZE_SCALE_EXE);
    for (const auto& arg : args) command += " " + Quoted(arg);
    command += " >" + Quoted(m_out.string()) + " 2>" + Quoted(m_err.string()) + " </dev/null";
    m_pid = ::fork();
    if (m_pid == 0) {
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int raw = 0;
    m_held = m_pid > 0 && ::waitpid(m_pid, &raw, WUNTRACED) == m_pid && WIFSTOPPED(raw);
    if (!m_held && m_pid > 0 && WIFEXITED(raw)) m_status = WEXITSTATUS(raw);
  }
  ~HeldJob() {
    if (m_held) Resume();
  }
  HeldJob(const HeldJob&) = delete;
  HeldJob& operator=(const HeldJob&) = delete;

  // Whether the job stopped at the point (rather than ending before it).
  bool Held() const { return m_held; }
  // Lets the job go on, and gives how it ended.
  Outcome Resume() {
    if (m_held) {
      m_held = false;
      ::kill(m_pid, SIGCONT);
      int raw = 0;
      if (::waitpid(m_pid, &raw, 0) == m_pid && WIFEXITED(raw)) m_status = WEXITSTATUS(raw);
    }
    Outcome run;
    run.status = m_status;
    run.out = zetest::ReadFile(m_out);
    run.err = zetest::ReadFile(m_err);
    return run;
  }

 private:
  fs::path m_out;
  fs::path m_err;
  pid_t m_pid = -1;
  bool m_held = false;
  int m_status = -1;
};

std::size_t HistoryLength(const fs::path& project) {
  const auto saved = nlohmann::json::parse(zetest::ReadFile(project));
  return saved.contains("scaling_history") ? saved["scaling_history"].size() : 0;
}

using ReliabilityTest = CliTest;

struct LinkCase {
  const char* title;
  std::function<void(const fs::path& work)> link;
  std::vector<std::string> args;
};

// A report that is an input under another name (a hard link, a symbolic
// link) would overwrite that input: refused before anything is written,
// the error report too, and also on a dry run.
TEST_F(ReliabilityTest, AReportThatIsAnInputUnderAnotherNameIsRefused) {
  const LinkCase cases[] = {
      {"report hard-linked to the project",
       [](const fs::path& w) { fs::create_hard_link(w / "plant/project.json", w / "r.rep"); },
       Job({"-f", "1.5", "--report", "r.rep"})},
      {"the same on a dry run",
       [](const fs::path& w) { fs::create_hard_link(w / "plant/project.json", w / "r.rep"); },
       Job({"-f", "1.5", "--report", "r.rep", "--dry-run"})},
      {"report hard-linked to the rules",
       [](const fs::path& w) { fs::create_hard_link(w / "plant/rules.txt", w / "r.rep"); },
       Job({"-f", "1.5", "--report", "r.rep"})},
      {"default report hard-linked to projinfo",
       [](const fs::path& w) { fs::create_hard_link(w / "plant/projinfo", w / "plant/scale.rep"); },
       Job({"-f", "1.5"})},
      {"error report a link to the rules",
       [](const fs::path& w) { fs::create_symlink("rules.txt", w / "plant/scaleError.rep"); },
       Job({"-f", "1.5"})},
      {"error report a link to the project",
       [](const fs::path& w) { fs::create_symlink("project.json", w / "plant/scaleError.rep"); },
       Job({"-f", "1.5"})},
  };
  const fs::path pristine = work / "pristine";
  fs::copy(plant, pristine, fs::copy_options::recursive);
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove_all(plant);
    fs::remove(work / "r.rep");
    fs::copy(pristine, plant, fs::copy_options::recursive);
    c.link(work);
    const auto before = Snapshot(work);
    const Outcome run = Scale(c.args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("would overwrite"), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(work), before);
  }
}

TEST_F(ReliabilityTest, AProjectFileThatMayNotBeWrittenIsRefusedBeforeTheJob) {
  fs::permissions(plant / "project.json", fs::perms::owner_read | fs::perms::group_read);
  const auto before = Snapshot(work);
  const Outcome run = Scale(Job({"-f", "1.5"}));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "ze-scale: " + (plant / "project.json").string() +
                         ": the project file may not be written (read-only)\n");
  EXPECT_EQ(Snapshot(work), before);
}

TEST_F(ReliabilityTest, ALinkedProjectFileIsFollowedAndItsTargetScaled) {
  fs::create_directory(work / "store");
  fs::rename(plant / "project.json", work / "store/project.json");
  fs::create_symlink("../store/project.json", plant / "project.json");
  const std::string original = zetest::ReadFile(work / "store/project.json");

  const Outcome run = Scale(Job({"-f", "1.5", "-q"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(plant / "project.json"));
  EXPECT_NE(zetest::ReadFile(work / "store/project.json"), original);
  EXPECT_TRUE(Leftovers(work).empty());
}

TEST_F(ReliabilityTest, AnAreaFactorForAreasNamedAlikeIsRefusedAsAmbiguous) {
  const std::string twins = R"({"format": "ze-project 1", "areas": [
      {"name": "AREA    TWIN", "attributes": {"CpAreaLength": 10}},
      {"name": "AREA    TWIN", "attributes": {"CpAreaLength": 10}}]})";
  zetest::WriteFile(plant / "project.json", twins);
  zetest::WriteFile(work / "factors.json", R"({"AREA    TWIN": 150})");
  const auto before = Snapshot(work);
  for (const auto& args :
       {Job({"-a", "AREA    TWIN=150"}), Job({"--area-factors", "factors.json"})}) {
    const Outcome run = Scale(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "ze-scale: the area factor for \"AREA    TWIN\" is ambiguous: 2 areas of " +
                           (plant / "project.json").string() + " have that name\n");
    EXPECT_EQ(Snapshot(work), before);
  }
}

// The second of two jobs on one project finds the first one's lock.
TEST_F(ReliabilityTest, ASecondJobOnTheSameProjectRefusesNamingTheLock) {
  const int fd = ::open(plant.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const auto before = Snapshot(work);
  const Outcome run = Scale(Job({"-f", "1.5"}));
  ::close(fd);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ze-scale: " + plant.string() +
                         ": another job holds the lock on this project folder (flock on the "
                         "folder); nothing was changed\n");
  EXPECT_EQ(Snapshot(work), before);
  EXPECT_EQ(Scale(Job({"-f", "1.5", "-q"})).status, 0);  // once the lock is gone
}

// A disk that fills up during the save or the copy for --output (a
// file-size limit, the signal ignored so that the write fails rather than
// kills), a report on a full device, a report name too long to create.
TEST_F(ReliabilityTest, AReportOrSaveThatCannotBeWrittenFailsTheJobAndKeepsTheProject) {
  const std::string project = zetest::ReadFile(plant / "project.json");
  struct Full {
    const char* shell;
    std::vector<std::string> args;
    const char* says;
  };
  const Full cases[] = {
      // 50 blocks: 25 KB to dash, 50 KB to bash; either way below the
      // project's 62 KB and above every report.
      {"trap '' XFSZ; ulimit -f 50; ", Job({"-f", "1.5", "-q"}), "File too large"},
      {"", Job({"-f", "1.5", "-q", "--report", "/dev/full"}), "No space left on device"},
      {"", Job({"-f", "1.5", "-q", "--report", std::string(300, 'r') + ".rep"}),
       "the report cannot be created"},
      // In an output folder, whichever file first goes beyond the limit (the
      // change table, the saved project) fails the job.
      {"trap '' XFSZ; ulimit -f 50; ", Job({"-f", "1.5", "-q", "-o", "out"}), "File too large"},
  };
  for (const Full& c : cases) {
    SCOPED_TRACE(c.says);
    const Outcome run = Scale(c.args, c.shell);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(zetest::ReadFile(plant / "project.json"), project);
    EXPECT_FALSE(fs::exists(work / "out"));
    EXPECT_TRUE(Leftovers(work).empty());
  }
}

// A job that has read the project holds its lock from before the read: a
// second job started meanwhile refuses at once, rather than saving its
// copy of the old project over the first one's result once that is done.
TEST_F(ReliabilityTest, AJobHoldsTheLockFromBeforeItReadsTheProject) {
  HeldJob first(work, Job({"-f", "1.5", "-q"}), "job: project read");
  ASSERT_TRUE(first.Held());
  const Outcome second = Scale(Job({"-f", "2", "-q"}));
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("another job holds the lock on this project folder"), std::string::npos)
      << second.err;
  const Outcome done = first.Resume();
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(HistoryLength(plant / "project.json"), 1u);
}

// Two links in two folders to one project file are one project: the lock
// is on the folder of the file that is saved.
TEST_F(ReliabilityTest, TwoLinksToOneProjectFileShareItsLock) {
  fs::create_directory(work / "store");
  fs::rename(plant / "project.json", work / "store/project.json");
  fs::create_symlink("../store/project.json", plant / "project.json");
  fs::create_directory(work / "other");
  fs::copy_file(plant / "projinfo", work / "other/projinfo");
  fs::create_symlink("../store/project.json", work / "other/project.json");

  HeldJob first(work, Job({"-f", "1.5", "-q"}), "job: scaled");
  ASSERT_TRUE(first.Held());
  const Outcome second = Scale({"other", "--rules", "plant/rules.txt", "-f", "2", "-q"});
  EXPECT_EQ(second.status, 1) << second.err;
  EXPECT_EQ(second.err, "ze-scale: " + At("store") +
                            ": another job holds the lock on this project folder (flock on the "
                            "folder); nothing was changed\n");
  EXPECT_EQ(first.Resume().status, 0);
  EXPECT_EQ(HistoryLength(work / "store/project.json"), 1u);
}

// A project file changed by another program while the job runs (written
// in place, or replaced as editors do) is not saved over: the job fails
// and the edit stays.
TEST_F(ReliabilityTest, AProjectEditedDuringTheJobIsNotSavedOver) {
  const std::string pristine = zetest::ReadFile(plant / "project.json");
  std::string edited = pristine;
  edited.replace(edited.find("SOLVENT-PLANT"), 13, "EDITED-PLANT!");
  const std::function<void(const fs::path&)> edits[] = {
      [&](const fs::path& file) { zetest::WriteFile(file, edited); },
      [&](const fs::path& file) {
        zetest::WriteFile(file.string() + ".new", edited);
        fs::rename(file.string() + ".new", file);
      },
  };
  for (const auto& edit : edits) {
    zetest::WriteFile(plant / "project.json", pristine);
    HeldJob job(work, Job({"-f", "1.5", "-q"}), "job: change table written");
    ASSERT_TRUE(job.Held());
    edit(plant / "project.json");
    const Outcome run = job.Resume();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ze-scale: " + (plant / "project.json").string() +
                           ": the project file was changed by another program during the job; "
                           "it was not saved over\n");
    EXPECT_EQ(zetest::ReadFile(plant / "project.json"), edited);
    EXPECT_TRUE(Leftovers(work).empty());
  }
}

// The rules file edited while the job runs: the job does not record the
// hash of a text it did not use, and changes nothing.
TEST_F(ReliabilityTest, ARulesFileEditedDuringTheJobFailsIt) {
  const auto before = Snapshot(plant);
  HeldJob job(work, Job({"-f", "1.5", "-q"}), "job: scaled");
  ASSERT_TRUE(job.Held());
  zetest::WriteFile(plant / "rules.txt",
                    zetest::ReadFile(plant / "rules.txt") + "\n[AREA]\nCpAreaWidth = 1\n");
  auto expected = before;
  expected["rules.txt"] = zetest::ReadFile(plant / "rules.txt");
  const Outcome run = job.Resume();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ze-scale: " + (plant / "rules.txt").string() +
                         ": the rules file was changed during the job; nothing was saved\n");
  EXPECT_EQ(Snapshot(plant), expected);
}

// Writes that fail after the work: a file-size limit (the program itself
// keeps the signal from killing it) where it is hit by the report, the
// change table or the save, and a run record that cannot be written. The
// job exits 1 having changed nothing: the project as it was, no temporary
// file, and no report of a job that was not saved.
TEST_F(ReliabilityTest, AWriteThatFailsLeavesTheProjectAndTheFolderAsTheyWere) {
  struct Failing {
    const char* title;
    const char* shell;  // dash counts ulimit -f in blocks of 512 bytes
    std::function<void()> prepare;
    const char* says;
  };
  const Failing cases[] = {
      {"the report", "ulimit -f 10; ", [] {},
       "scale.rep: the report could not be written whole: "
       "File too large"},
      {"the change table", "ulimit -f 30; ", [] {},
       "scale.csv: the change table cannot be written: File too large"},
      {"the save", "ulimit -f 60; ", [] {}, "cannot save (write): File too large"},
      {"the run record", "", [this] { fs::create_symlink("/dev/full", plant / "scale-run.json"); },
       "scale-run.json: the run record cannot be written: No space left on device"},
  };
  const fs::path pristine = work / "pristine";
  fs::copy(plant, pristine, fs::copy_options::recursive);
  for (const Failing& c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove_all(plant);
    fs::copy(pristine, plant, fs::copy_options::recursive);
    c.prepare();
    const auto before = Snapshot(plant);
    const Outcome run = Scale(Job({"-f", "1.5", "-q"}), c.shell);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(plant), before);
  }
}

// A rules file that is not a file (a FIFO, a device without end) is
// refused before it is read, as for the project, dry run or not.
TEST_F(ReliabilityTest, ARulesFileThatIsNotAFileIsRefusedBeforeItIsRead) {
  ASSERT_EQ(::mkfifo((work / "rules.fifo").c_str(), 0644), 0);
  const auto before = Snapshot(plant);
  for (const std::string rules : {"rules.fifo", "/dev/zero"}) {
    for (const bool dry : {false, true}) {
      std::vector<std::string> args = {"plant", "--rules", rules, "-f", "1.5"};
      if (dry) args.push_back("--dry-run");
      // Bounded, so that a job that reads it anyway fails rather than hangs.
      const Outcome run = Scale(args, "timeout 30 env ");
      EXPECT_EQ(run.status, 2) << rules << run.err;
      EXPECT_EQ(run.err, "ze-scale: " + (rules[0] == '/' ? rules : At(rules)) + ": not a file\n");
      EXPECT_EQ(Snapshot(plant), before);
    }
  }
}

// A dry run leaves its reports in its own folder, and no copy of the
// project there; one that fails leaves no folder.
TEST_F(ReliabilityTest, ADryRunLeavesNoCopyOfTheProject) {
  EXPECT_EQ(Scale(Job({"-f", "1.5", "-q", "--dry-run"}), "ulimit -f 10; ").status, 1);
  ASSERT_EQ(Scale(Job({"-f", "1.5", "-q", "--dry-run"})).status, 0);
  int folders = 0;
  for (const auto& entry : fs::directory_iterator(work)) {
    if (entry.path().filename().string().rfind("ze-scale-dry-run-", 0) != 0) continue;
    ++folders;
    EXPECT_TRUE(fs::exists(entry.path() / "scale.rep"));
    EXPECT_FALSE(fs::exists(entry.path() / "project.json"));
  }
  EXPECT_EQ(folders, 1);
}

// The warning of a rerun stays one line however long the history: the
// count of earlier jobs, their combined factor, the last one.
TEST_F(ReliabilityTest, TheRerunWarningIsOneLineHoweverLongTheHistory) {
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Scale(Job({"-f", "1.01", "-q"})).status, 0);
  ASSERT_EQ(Scale(Job({"-f", "2", "-q"})).status, 0);
  const auto saved = nlohmann::json::parse(zetest::ReadFile(plant / "project.json"));
  const std::string last = saved["scaling_history"].back()["time"];
  const Outcome run = Scale(Job({"-f", "1.5", "--dry-run"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "ze-scale: warning: this project was scaled 31 times before (the factors "
            "multiply to 2.6957; the last: factor 2 on " +
                last +
                "); this job scales the scaled values again: with this factor of 1.5 the "
                "project comes to 4.04355 times its first size\n");
}

// Where the system allows it (the job run by root), the saved project keeps
// the owner and the group of the file it replaces, as it keeps its mode.
TEST_F(ReliabilityTest, TheSavedProjectKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  ASSERT_EQ(::chown((plant / "project.json").c_str(), 1234, 5678), 0);
  ASSERT_EQ(Scale(Job({"-f", "1.5", "-q"})).status, 0);
  struct stat saved {};
  ASSERT_EQ(::stat((plant / "project.json").c_str(), &saved), 0);
  EXPECT_EQ(saved.st_uid, 1234u);
  EXPECT_EQ(saved.st_gid, 5678u);
}

// The output folder: a new one takes the modes the user's umask gives, an
// empty one keeps its own, a link to an empty folder fills that folder.
TEST_F(ReliabilityTest, TheOutputFolderHasTheModeTheUserWouldExpect) {
  ASSERT_EQ(Scale(Job({"-f", "1.5", "-q", "-o", "new/out"}), "umask 027; ").status, 0);
  EXPECT_EQ(fs::status(work / "new/out").permissions(), static_cast<fs::perms>(0750));
  EXPECT_EQ(fs::status(work / "new").permissions(), static_cast<fs::perms>(0750));

  fs::create_directory(work / "empty");
  fs::permissions(work / "empty", static_cast<fs::perms>(0705));
  ASSERT_EQ(Scale(Job({"-f", "1.5", "-q", "-o", "empty"})).status, 0);
  EXPECT_EQ(fs::status(work / "empty").permissions(), static_cast<fs::perms>(0705));
  EXPECT_TRUE(fs::exists(work / "empty/project.json"));

  fs::create_directory(work / "target");
  fs::create_symlink("target", work / "link");
  const Outcome linked = Scale(Job({"-f", "1.5", "-q", "-o", "link"}));
  ASSERT_EQ(linked.status, 0) << linked.err;
  EXPECT_TRUE(fs::is_symlink(work / "link"));
  EXPECT_TRUE(fs::exists(work / "target/project.json"));
  EXPECT_TRUE(Leftovers(work).empty());
}

// Names too long for the temporary files the job needs beside them are
// refused before the job, not after it.
TEST_F(ReliabilityTest, NamesTooLongForTheJobsTemporaryFilesAreRefusedUpFront) {
  const std::string longName(240, 'p');
  fs::rename(plant / "project.json", plant / (longName + ".json"));
  const auto before = Snapshot(work);
  const Outcome project =
      Scale({"plant/" + longName + ".json", "--rules", "plant/rules.txt", "-f", "1.5"});
  EXPECT_EQ(project.status, 2) << project.err;
  EXPECT_NE(project.err.find(": the name is too long for the temporary file of the save"),
            std::string::npos)
      << project.err;
  fs::rename(plant / (longName + ".json"), plant / "project.json");
  const Outcome output = Scale(Job({"-f", "1.5", "-o", longName}));
  EXPECT_EQ(output.status, 2) << output.err;
  EXPECT_NE(output.err.find(": the name is too long for the temporary folder of the output"),
            std::string::npos)
      << output.err;
  fs::rename(plant / "project.json", plant / (longName + ".json"));
  EXPECT_EQ(Snapshot(work), before);
}

// Cells of the change table that a spreadsheet would run as a formula
// begin with a ', and control bytes in names reach neither the table nor
// the report raw; the JSON lines keep the name as it is.
TEST_F(ReliabilityTest, TheChangeTableAndReportHoldNoFormulaOrControlBytes) {
  const std::pair<const char*, const char*> names[] = {{"DCP CENTRIF   P-101A", "=1+2"},
                                                       {"DCP CENTRIF   P-101B", "+1+1"},
                                                       {"DCP CENTRIF   P-201", "-1+2"},
                                                       {"DCP GEAR      P-202", "@SUM(1)"},
                                                       {"DAG MIXER     M-101", "\\u001b[2J"}};
  std::string project = zetest::ReadFile(plant / "project.json");
  for (const auto& [from, to] : names) {
    const std::string name = std::string("\"") + from + "\"";
    project.replace(project.find(name), name.size(), std::string("\"") + to + "\"");
  }
  zetest::WriteFile(plant / "project.json", project);
  const Outcome run = Scale(Job({"-f", "1.5", "-q"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string csv = zetest::ReadFile(plant / "scale.csv");
  for (const char* formula : {"=1+2", "+1+1", "-1+2", "@SUM(1)"}) {
    SCOPED_TRACE(formula);
    EXPECT_EQ(csv.find(std::string(",") + formula), std::string::npos);
    EXPECT_NE(csv.find(std::string(",\"'") + formula + "\","), std::string::npos);
  }
  EXPECT_NE(csv.find(",\\x1b[2J,"), std::string::npos);
  EXPECT_FALSE(HasRawControlBytes(std::regex_replace(csv, std::regex("\r\n"), "\n")));
  EXPECT_FALSE(HasRawControlBytes(zetest::ReadFile(plant / "scale.rep")));
  ASSERT_EQ(
      Scale(Job({"-f", "1.5", "-q", "--dry-run", "-o", "out", "--changes-format", "json"})).status,
      0);
  const std::string lines = zetest::ReadFile(work / "out/scale.jsonl");
  EXPECT_NE(lines.find("\"=1+2\""), std::string::npos);
  EXPECT_NE(lines.find("\\u001b[2J"), std::string::npos);
}

// A read-only file system (a tmpfs mounted read-only, where the machine
// allows mounts) for the project folder and for the report's folder.
class ReadOnlyFolderTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    fs::create_directory(mounted);
    if (::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=1m") != 0) {
      GTEST_SKIP() << "no tmpfs mounts here";
    }
    fs::copy(plant, mounted / "plant", fs::copy_options::recursive);
    ASSERT_EQ(::mount("tmpfs", mounted.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0);
    isMounted = true;
  }
  void TearDown() override {
    if (isMounted) ::umount(mounted.c_str());
  }
  fs::path mounted = work / "ro";
  bool isMounted = false;
};

TEST_F(ReadOnlyFolderTest, AProjectFolderOrReportFolderThatCannotBeWrittenIsRefused) {
  const auto before = Snapshot(work);
  const Outcome inPlace = Scale(Job({"-f", "1.5"}, "ro/plant"));
  EXPECT_EQ(inPlace.status, 2);
  EXPECT_EQ(inPlace.err, "ze-scale: " + (mounted / "plant").string() +
                             ": the project folder cannot be written\n");
  const Outcome report = Scale(Job({"-f", "1.5", "--report", "ro/r.rep"}));
  EXPECT_EQ(report.status, 2);
  EXPECT_EQ(report.err, "ze-scale: " + (mounted / "r.rep").string() +
                            ": cannot be written: the folder is not writable\n");
  EXPECT_EQ(Snapshot(work), before);
}

// An empty output folder that the finished folder cannot replace by a
// rename (a mount point) is refused before the job, not after it.
TEST_F(ReadOnlyFolderTest, AnOutputFolderThatIsAMountPointIsRefusedBeforeTheJob) {
  const fs::path point = work / "mnt";
  fs::create_directory(point);
  ASSERT_EQ(::mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m"), 0);
  const auto before = Snapshot(plant);
  const Outcome run = Scale(Job({"-f", "1.5", "-o", "mnt"}));
  ::umount(point.c_str());
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err, "ze-scale: " + point.string() +
                         ": the output folder cannot be used: it is a mount point, which the "
                         "finished folder cannot replace; give a folder inside it\n");
  EXPECT_EQ(Snapshot(plant), before);
  EXPECT_TRUE(Leftovers(work).empty());
}

// ESC and BEL in a malformed projinfo line and in the project's name reach
// the terminal escaped.
TEST_F(ReliabilityTest, ControlBytesReachTheTerminalEscaped) {
  zetest::WriteFile(plant / "projinfo", "[Project Information]\n\x1b[2Jbad\x07\n");
  const Outcome malformed = Scale(Job({"-f", "1.5"}));
  EXPECT_EQ(malformed.status, 2);
  EXPECT_EQ(malformed.err, "ze-scale: " + (plant / "projinfo").string() +
                               ":2: expected '=' in \"\\x1b[2Jbad\\x07\"\n");

  fs::copy_file(Example() / "projinfo", plant / "projinfo", fs::copy_options::overwrite_existing);
  std::string project = zetest::ReadFile(plant / "project.json");
  const std::string name = "\"project\": \"";
  project.insert(project.find(name) + name.size(), "\\u001b]0;owned\\u0007");
  zetest::WriteFile(plant / "project.json", project);
  const Outcome run = Scale(Job({"-f", "1.5"}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\\x1b]0;owned\\x07"), std::string::npos) << run.out;
  EXPECT_FALSE(HasRawControlBytes(run.out));
  EXPECT_FALSE(HasRawControlBytes(run.err));
}

struct HostileCase {
  const char* title;
  std::function<void(const fs::path& plant)> prepare;
  std::vector<std::string> args;
  int status;
  const char* says;  // in standard error
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.title; }

// The project file with `from` (its first occurrence) replaced by `to`.
std::function<void(const fs::path&)> Edited(std::string from, std::string to) {
  return [from, to](const fs::path& plant) {
    std::string text = zetest::ReadFile(plant / "project.json");
    text.replace(text.find(from), from.size(), to);
    zetest::WriteFile(plant / "project.json", text);
  };
}

void Unchanged(const fs::path&) {}

const std::vector<HostileCase>& HostileCases() {
  static const std::vector<HostileCase> cases = {
      {"invalid UTF-8 in a name", Edited("AREA    REACTION", "AREA\xff\xfe"), Job({"-f", "1.5"}), 2,
       "ill-formed UTF-8"},
      {"invalid UTF-8 in units", Edited("\"FEET\"", "\"FE\xc3\""), Job({"-f", "1.5"}), 2,
       "ill-formed UTF-8"},
      {"a NUL byte", Edited("\"AREA", std::string("\"\0AREA", 6)), Job({"-f", "1.5"}), 2,
       "project.json:"},
      {"a member given twice", Edited("\"CpAreaWidth\"", "\"CpAreaLength\""), Job({"-f", "1.5"}), 2,
       "repeats the member \"CpAreaLength\""},
      {"a number out of a double's range", Edited("\"value\": 80,", "\"value\": 1e999,"),
       Job({"-f", "1.5"}), 2, "project.json:9:39: number overflow parsing '1e999'"},
      {"a number beyond a double's range with a mantissa above 1",
       Edited("\"value\": 80,", "\"value\": 10e308,"), Job({"-f", "1.5"}), 2,
       "project.json:9:40: number overflow parsing '10e308'"},
      {"a number beyond a double's range written long",
       Edited("\"value\": 80,", "\"value\": 100000000000e300,"), Job({"-f", "1.5"}), 2,
       "project.json:9:50: number overflow parsing '100000000000e300'"},
      {"a lone low surrogate in a name", Edited("AREA    REACTION", "AREA\\udc00"),
       Job({"-f", "1.5"}), 2,
       "project.json:195:15: areas[1].name: a lone surrogate U+DC00 in a name"},
      {"an escaped NUL in a name", Edited("AREA    REACTION", "AREA\\u0000X"), Job({"-f", "1.5"}),
       2, "project.json:195:15: areas[1].name: a NUL character (\\u0000) in a name"},
      {"a scaling history that is not an array",
       Edited("\"format\": \"ze-project 1\",",
              "\"format\": \"ze-project 1\", \"scaling_history\": {},"),
       Job({"-f", "1.5"}), 2, "project.json: scaling_history: expected an array"},
      {"a link loop as the project folder",
       [](const fs::path& plant) { fs::create_symlink("loop", plant.parent_path() / "loop"); },
       {"loop", "--rules", "plant/rules.txt", "-f", "1.5"},
       2,
       "cannot be opened: Too many levels of symbolic links"},
      {"a rules file that is a folder",
       [](const fs::path& plant) { fs::create_directory(plant / "rules.d"); },
       {"plant", "--rules", "plant/rules.d", "-f", "1.5"},
       2,
       "rules.d: not a file"},
      {"a projinfo of binary bytes",
       [](const fs::path& plant) {
         zetest::WriteFile(plant / "projinfo", std::string("\x7f"
                                                           "ELF\x02\x01\0\0\x1b",
                                                           9));
       },
       Job({"-f", "1.5"}), 2, "projinfo:1: a NUL byte at column 7"},
      {"a projinfo that is a link loop",
       [](const fs::path& plant) {
         fs::remove(plant / "projinfo");
         fs::create_symlink("projinfo", plant / "projinfo");
       },
       Job({"-f", "1.5"}), 2, "projinfo: cannot be read: Too many levels of symbolic links"},
      {"an output folder that is a link loop",
       [](const fs::path& plant) { fs::create_symlink("out", plant.parent_path() / "out"); },
       Job({"-f", "1.5", "-o", "out"}), 2, "the output folder cannot be used"},
      {"a factor that is not a number", Unchanged, Job({"-f", "1.5x"}), 2, "--factor 1.5x"},
      {"a factor out of range", Unchanged, Job({"-f", "1e999"}), 2, "--factor 1e999"},
      {"a negative zero factor", Unchanged, Job({"-f", "-0"}), 2, "--factor -0"},
      {"an area factor without a percent", Unchanged, Job({"-a", "AREA"}), 2,
       "expected NAME=PERCENT"},
      {"a percent with a fraction", Unchanged, Job({"-a", "AREA    REACTION=1.5"}), 2,
       "whole number above 0"},
      {"a frequency of another shape", Unchanged, Job({"-f", "1.5", "--to-hz", "6O"}), 2,
       "the frequency must be 50 or 60"},
      {"voltages of another shape", Unchanged, Job({"-f", "1.5", "--voltages", "480,,x"}), 2,
       "each voltage must be a number"},
  };
  return cases;
}

class HostileInputTest : public CliTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileInputTest, IsRefusedNamingWhatIsWrongAndChangesNothing) {
  const HostileCase& c = GetParam();
  c.prepare(plant);
  const auto before = Snapshot(plant);
  const Outcome run = Scale(c.args);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  EXPECT_EQ(Snapshot(plant), before);
}

INSTANTIATE_TEST_SUITE_P(Cli, HostileInputTest, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) {
                           std::string name = info.param.title;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Inputs that are unusual but sound are scaled: a byte order mark, a
// number of 300 digits, a negative zero, a text of 100 MB.
TEST_F(ReliabilityTest, UnusualButSoundProjectsAreScaledSoundly) {
  std::string project = zetest::ReadFile(plant / "project.json");
  const std::string big(100 * 1024 * 1024, 'x');
  const auto put = [&project](const std::string& from, const std::string& to) {
    project.replace(project.find(from), from.size(), to);
  };
  put("\"CpAreaWidth\": {\"value\": 40,",
      "\"CpAreaWidth\": {\"value\": " + std::string(300, '9') + ",");
  put("\"CpDiameter\": {\"value\": 30,", "\"CpDiameter\": {\"value\": -0,");
  put("\"CpLaborHours\": {\"value\": 1400, \"units\": \"HOURS\"}",
      "\"CpLaborHours\": {\"value\": 1400, \"units\": \"HOURS\"}, \"CpNote\": \"" + big + "\"");
  zetest::WriteFile(plant / "project.json", "\xEF\xBB\xBF" + project);

  const Outcome run = Scale(Job({"-f", "1.5", "-q"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string saved = zetest::ReadFile(plant / "project.json");
  EXPECT_NE(saved.substr(0, 3), "\xEF\xBB\xBF");  // saved without the mark
  EXPECT_NE(saved.find("\"CpNote\": \"" + big + "\""), std::string::npos);
  EXPECT_EQ(saved.find("inf"), std::string::npos);
  EXPECT_TRUE(Leftovers(work).empty());
}

}  // namespace
}  // namespace zecli_test
