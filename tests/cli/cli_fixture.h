// Runs the built ze-scale program in a fresh working folder that holds a
// copy of the example plant.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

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
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto name = fs::relative(entry.path(), root).string();
    if (name == "stdout.txt" || name == "stderr.txt") continue;
    files[name] = entry.is_directory() ? "<folder>" : zetest::ReadFile(entry.path());
  }
  return files;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy(Example(), plant, fs::copy_options::recursive); }

  static fs::path Example() { return fs::path(ZE_SOURCE_DIR) / "examples" / "plant"; }

  // Runs ze-scale with `args` from the working folder.
  Outcome Scale(const std::vector<std::string>& args) const {
    // A dry run's own folder is made in the working folder, and goes with it.
    std::string command = "TMPDIR=" + Quoted(work.string()) + " " + Quoted(ZE_SCALE_EXE);
    for (const auto& arg : args) command += " " + Quoted(arg);
    command += " >stdout.txt 2>stderr.txt </dev/null";
    const int raw = std::system(command.c_str());
    Outcome run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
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
