// Crash consistency: ze-scale killed (SIGKILL) at each of its kill points
// in turn (ZE_KILL_AT=n ends the process at the n-th point: every status
// step of the job, every buffer of the save, each step of the save and of
// an --output folder). Every time, project.json is the original or the
// complete result, byte for byte (but the time in its scaling history); an
// output folder is absent or complete;
// and the next run leaves no temporary file or folder behind.
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace zecli_test {
namespace {

constexpr int kMostPoints = 1000;  // far beyond what one job passes

// A project file with the time of its scaling history taken out: the
// result of two runs differs only there.
std::string Timeless(const std::string& project) {
  static const std::regex time("\"time\": \"[^\"]*\"");
  return std::regex_replace(project, time, "\"time\": \"\"");
}

std::string ProjectIn(const fs::path& folder) {
  return Timeless(zetest::ReadFile(folder / "project.json"));
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class KillTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    fs::copy(plant, pristine, fs::copy_options::recursive);
  }

  void Reset() {
    fs::remove_all(plant);
    fs::remove_all(output);
    fs::copy(pristine, plant, fs::copy_options::recursive);
  }

  // Kills an in-place job at each point; gives the number of kills.
  int SweepInPlace(const std::vector<std::string>& args) {
    const std::string original = zetest::ReadFile(plant / "project.json");
    const Outcome whole = Scale(args);
    EXPECT_EQ(whole.status, 0) << whole.err;
    const std::string result = ProjectIn(plant);
    EXPECT_NE(result, original);
    int kills = 0;
    for (int n = 1; n < kMostPoints; ++n) {
      Reset();
      const Outcome killed = Scale(args, "ZE_KILL_AT=" + std::to_string(n) + " ");
      if (!killed.killed) {
        EXPECT_EQ(killed.status, 0) << killed.err;  // past the last point: the job ran
        break;
      }
      ++kills;
      const std::string left = zetest::ReadFile(plant / "project.json");
      EXPECT_TRUE(left == original || Timeless(left) == result) << "killed at point " << n;
      const Outcome next = Scale(args);
      EXPECT_EQ(next.status, 0) << "after point " << n << ": " << next.err;
      EXPECT_EQ(Leftovers(work), std::vector<std::string>()) << "after point " << n;
    }
    return kills;
  }

  fs::path pristine = work / "pristine";
  fs::path output = work / "out";
};

TEST_F(KillTest, AnInPlaceJobKilledAnywhereLeavesTheOriginalOrTheResult) {
  EXPECT_GE(SweepInPlace({"plant", "--rules", "plant/rules.txt", "-f", "1.5", "-q"}), 60);
}

TEST_F(KillTest, ARelocationKilledAnywhereLeavesTheOriginalOrTheResult) {
  EXPECT_GE(SweepInPlace({"plant", "--rules", "plant/rules.txt", "-f", "1", "--electrical",
                          "--from-hz", "50", "-q"}),
            60);
}

// A rerun after the kill finds the output folder absent (and completes the
// job) or complete (and refuses it as not empty), never two results mixed.
TEST_F(KillTest, AnOutputJobKilledAnywhereLeavesNoFolderOrAWholeOne) {
  const std::vector<std::string> args = {"plant", "--rules", "plant/rules.txt", "-f", "1.5", "-o",
                                         "out",   "-q"};
  const auto project = Snapshot(plant);
  ASSERT_EQ(Scale(args).status, 0);
  const std::string result = ProjectIn(output);
  const std::set<std::string> complete = Names(output);
  int kills = 0;
  for (int n = 1; n < kMostPoints; ++n) {
    Reset();
    const Outcome killed = Scale(args, "ZE_KILL_AT=" + std::to_string(n) + " ");
    if (!killed.killed) {
      EXPECT_EQ(killed.status, 0) << killed.err;
      break;
    }
    ++kills;
    EXPECT_EQ(Snapshot(plant), project) << "killed at point " << n;
    const bool finished = fs::exists(output);
    if (finished) {
      EXPECT_EQ(Names(output), complete) << "killed at point " << n;
      EXPECT_EQ(ProjectIn(output), result) << "killed at point " << n;
    }
    const Outcome next = Scale(args);
    if (finished) {
      EXPECT_EQ(next.status, 2) << next.err;
      EXPECT_NE(next.err.find("the output folder is not empty"), std::string::npos) << next.err;
    } else {
      EXPECT_EQ(next.status, 0) << "after point " << n << ": " << next.err;
      EXPECT_EQ(ProjectIn(output), result);
    }
    EXPECT_EQ(Leftovers(work), std::vector<std::string>()) << "after point " << n;
  }
  EXPECT_GE(kills, 60);
}

}  // namespace
}  // namespace zecli_test
