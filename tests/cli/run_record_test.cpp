// The record of a run (scale-run.json) and the project's scaling history.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

#include "cli_fixture.h"

namespace zecli_test {
namespace {

using nlohmann::json;

// The SHA-256 of a file as sha256sum gives it.
std::string Sha256(const fs::path& file) {
  const std::string command = "sha256sum '" + file.string() + "'";
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out.substr(0, out.find(' '));
}

TEST_F(CliTest, TheRunRecordNamesTheRulesTheFactorsAndTheCounts) {
  const Outcome run = Scale({"plant", "--rules", "plant/rules.txt", "-a", "AREA    REACTION=150",
                             "--mm", "1.1", "--output", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json record = json::parse(zetest::ReadFile(work / "out" / "scale-run.json"));
  EXPECT_EQ(record.at("program").get<std::string>().rfind("ze-scale ", 0), 0u);
  EXPECT_EQ(record.at("rules"), At("plant/rules.txt"));
  EXPECT_EQ(record.at("area_factors"), json({{"AREA    REACTION", 150}}));
  EXPECT_EQ(record.at("mm"), 1.1);
  EXPECT_EQ(record.at("command_line").back(), "out");
  EXPECT_EQ(record.at("counts").at("components_visited"), 6);
  EXPECT_EQ(record.at("counts").at("held_max"), 1);
  EXPECT_EQ(record.at("cards"), json::array());
  EXPECT_EQ(record.at("electrical"), false);
  EXPECT_TRUE(record.at("saved").get<bool>());
  EXPECT_NE(record.at("time").get<std::string>().find('T'), std::string::npos);
  // Enough to repeat the job: the inputs as read with their hashes, where
  // it ran, the build, the costs; numbers as numbers.
  EXPECT_EQ(record.at("from_hz"), 60);
  EXPECT_EQ(record.at("to_hz"), 60);
  EXPECT_EQ(record.at("program"), "ze-scale " + record.at("version").get<std::string>());
  EXPECT_EQ(record.at("working_folder"), work.string());
  EXPECT_EQ(record.at("project_sha256"), Sha256(Example() / "project.json"));
  EXPECT_EQ(record.at("projinfo_sha256"), Sha256(Example() / "projinfo"));
  EXPECT_EQ(record.at("card_limits_sha256"), nullptr);
  const json& total = record.at("cost_totals").at(0);
  EXPECT_EQ(total.at("attribute"), "CpTotalCost");
  EXPECT_EQ(total.at("before"), 6143000);
  EXPECT_EQ(total.at("visited_before"), 1714500);
  EXPECT_NEAR(total.at("after").get<double>(),
              6143000 - 1714500 + total.at("visited_after").get<double>(), 1e-6);

  // The hash is of the file's bytes, as sha256sum gives it.
  zetest::WriteFile(work / "r.txt", "[AREA]\nCpAreaLength = 0.5\n");
  ASSERT_EQ(Scale({"plant", "-r", "r.txt", "-f", "2", "--dry-run", "-q", "-o", "dry"}).status, 0);
  EXPECT_EQ(json::parse(zetest::ReadFile(work / "dry" / "scale-run.json")).at("rules_sha256"),
            "f69550ed6cb52fa3b0e14818e3645116a7318b9d00a994def6e5c68bbe505226");
}

// On one CPU the project's hash is made of the bytes the load read, on more
// of the file on a thread: either way the file's, a byte order mark (which
// the model drops) and all.
TEST_F(CliTest, TheProjectsHashIsOfItsFileOnOneCpuAndOnMore) {
  zetest::WriteFile(plant / "project.json",
                    "\xEF\xBB\xBF" + zetest::ReadFile(Example() / "project.json"));
  const std::string oneCpu =
      "taskset -c \"$(grep Cpus_allowed_list /proc/self/status | sed 's/.*\\t//; s/[-,].*//')\" "
      "env ";
  for (const std::string& shell : {std::string(), oneCpu}) {
    SCOPED_TRACE(shell);
    fs::remove_all(work / "out");
    const Outcome run =
        Scale({"plant", "-r", "plant/rules.txt", "-f", "2", "-q", "-o", "out"}, shell);
    ASSERT_EQ(run.status, 0) << run.err;
    const json record = json::parse(zetest::ReadFile(work / "out" / "scale-run.json"));
    EXPECT_EQ(record.at("project_sha256"), Sha256(plant / "project.json"));
  }
}

TEST_F(CliTest, TheSavedProjectKeepsItsHistoryAndASecondJobWarns) {
  Outcome run = Scale({"plant", "--rules", "plant/rules.txt", "-f", "1.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json saved = json::parse(zetest::ReadFile(plant / "project.json"));
  ASSERT_EQ(saved.at("scaling_history").size(), 1u);
  const json& entry = saved.at("scaling_history").at(0);
  EXPECT_EQ(entry.at("factor"), 1.5);
  const std::string time = entry.at("time");

  run = Scale({"plant", "--rules", "plant/rules.txt", "-f", "2", "--dry-run"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "ze-scale: warning: this project was scaled before (factor 1.5 on " + time +
                         "); this job scales the scaled values again: with this factor of 2 the "
                         "project comes to 3 times its first size\n");
  // A dry run adds nothing to the history.
  EXPECT_EQ(json::parse(zetest::ReadFile(plant / "project.json")).at("scaling_history").size(), 1u);
}

// A relocation on a project relocated before says that one was made; one
// on a project only scaled before says so, not that factors multiply.
TEST_F(CliTest, ARelocationAfterARelocationSaysOneWasMade) {
  ASSERT_EQ(Scale({"plant", "--rules", "plant/rules.txt", "-f", "1", "-q"}).status, 0);
  const json saved = json::parse(zetest::ReadFile(plant / "project.json"));
  const std::string time = saved.at("scaling_history").at(0).at("time");
  Outcome run = Scale({"plant", "--rules", "plant/rules.txt", "-f", "1", "--dry-run", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "ze-scale: warning: this project was scaled before (factor 1 on " + time +
                         "); it was relocated already (factor 1 on " + time +
                         "): this job relocates it again, the MM factor applied to the labour "
                         "hours once more\n");
  run = Scale(
      {"plant", "--rules", "plant/rules.txt", "-a", "AREA    REACTION=150", "--dry-run", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("; this job scales the scaled values again, so the factors multiply\n"),
            std::string::npos)
      << run.err;
}

// -q keeps the summary back, never a warning: a factor read as a percent
// and a project scaled before are told on standard error all the same.
TEST_F(CliTest, QuietHidesTheSummaryAndNoWarning) {
  ASSERT_EQ(Scale({"plant", "--rules", "plant/rules.txt", "-f", "1.5", "-q"}).status, 0);
  const Outcome run =
      Scale({"plant", "--rules", "plant/rules.txt", "-f", "150", "--dry-run", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("ze-scale: warning: --factor 150: a factor above 10 makes the plant 150 "
                         "times its size; read as a percent, 150 would be a factor of 1.5\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("ze-scale: warning: this project was scaled before (factor 1.5 on "),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace zecli_test
