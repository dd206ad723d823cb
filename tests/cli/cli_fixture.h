// Runs the built ze-scale program in a fresh working folder that holds a
// copy of the example plant.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zecli_test {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  bool killed = false;  // the shell saw the program end by SIGKILL
  std::string out;
  std::string err;
};

inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Every file and folder under `root` with its contents, but the captured
// output of the program.
inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  // Links are told as links: a link loop can be neither read nor entered.
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const auto& entry = *it;
    const auto name = entry.path().lexically_relative(root).string();
    if (name == "stdout.txt" || name == "stderr.txt") continue;
    files[name] = entry.is_symlink() ? "<link to " + fs::read_symlink(entry.path()).string() + ">"
                  : entry.is_directory() ? "<folder>"
                                         : zetest::ReadFile(entry.path());
  }
  return files;
}

// The temporary files of saves and output folders anywhere under `root`:
// what a killed or failed job would leave behind.
inline std::vector<std::string> Leftovers(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".ze-save-") != std::string::npos ||
        name.find(".ze-output-") != std::string::npos) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy(Example(), plant, fs::copy_options::recursive); }

  static fs::path Example() { return fs::path(ZE_SOURCE_DIR) / "examples" / "plant"; }

  // Runs ze-scale with `args` from the working folder; `shell` goes before
  // the command (settings, limits: "ZE_KILL_AT=3 ").
  Outcome Scale(const std::vector<std::string>& args, const std::string& shell = "") const {
    // A dry run's own folder is made in the working folder, and goes with it.
    std::string command = shell + "TMPDIR=" + Quoted(work.string()) + " " + Quoted(ZE_SCALE_EXE);
    for (const auto& arg : args) command += " " + Quoted(arg);
    command += " >stdout.txt 2>stderr.txt </dev/null";
    const int raw = std::system(command.c_str());
    Outcome run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.killed = (WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL) ||
                 (WIFEXITED(raw) && WEXITSTATUS(raw) == 128 + SIGKILL);
    run.out = zetest::ReadFile(work / "stdout.txt");
    run.err = zetest::ReadFile(work / "stderr.txt");
    return run;
  }

  // The path the program sees for a name relative to the working folder.
  std::string At(const std::string& name) const { return (work / name).string(); }

  zetest::ScopedWorkDir scoped;
  // As the program sees the working folder (symbolic links resolved).
  fs::path work = fs::current_path();
  fs::path plant = work / "plant";
};

}  // namespace zecli_test
