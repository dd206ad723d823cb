// Every input of ze-scale is checked before anything is written: a fault
// ends the run with exit status 2 and one message naming the file or the
// option and what is wrong.
#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace zecli_test {
namespace {

struct FaultCase {
  const char* title;
  // Prepares the working folder (given as the program sees it).
  std::function<void(const fs::path& work)> prepare;
  std::function<std::vector<std::string>(const fs::path& work)> args;
  std::function<std::string(const fs::path& work)> message;  // without "ze-scale: "
};

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.title; }

std::vector<std::string> Job(std::vector<std::string> more) {
  std::vector<std::string> args = {"plant", "--rules", "plant/rules.txt"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

void Nothing(const fs::path&) {}

std::string Path(const fs::path& work, const char* name) { return (work / name).string(); }

std::vector<std::string> ManyAreaFactors(int count) {
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) {
    args.push_back("-a");
    args.push_back("AREA " + std::to_string(i) + "=150");
  }
  return Job(args);
}

const std::vector<FaultCase>& FaultCases() {
  static const std::vector<FaultCase> cases = {
      {"missing project", Nothing,
       [](const fs::path&) {
         return std::vector<std::string>{"nowhere", "--rules", "plant/rules.txt", "-f", "1.5"};
       },
       [](const fs::path& w) { return Path(w, "nowhere") + ": no such project folder or file"; }},
      {"folder without project.json", [](const fs::path& w) { fs::create_directory(w / "empty"); },
       [](const fs::path&) {
         return std::vector<std::string>{"empty", "--rules", "plant/rules.txt", "-f", "1.5"};
       },
       [](const fs::path& w) { return Path(w, "empty") + ": no project.json in this folder"; }},
      {"missing rules", Nothing,
       [](const fs::path&) {
         return std::vector<std::string>{"plant", "--rules", "plant/none.txt", "-f", "1.5"};
       },
       [](const fs::path& w) { return Path(w, "plant/none.txt") + ": no such file"; }},
      {"factor 0", Nothing,
       [](const fs::path&) {
         return Job({"--factor", "0"});
       },
       [](const fs::path&) {
         return std::string("--factor 0: the factor must be a finite number above 0");
       }},
      {"factor -1", Nothing,
       [](const fs::path&) {
         return Job({"--factor", "-1"});
       },
       [](const fs::path&) {
         return std::string("--factor -1: the factor must be a finite number above 0");
       }},
      {"factor nan", Nothing,
       [](const fs::path&) {
         return Job({"--factor", "nan"});
       },
       [](const fs::path&) {
         return std::string("--factor nan: the factor must be a finite number above 0");
       }},
      {"factor inf", Nothing,
       [](const fs::path&) {
         return Job({"-f", "inf"});
       },
       [](const fs::path&) {
         return std::string("--factor inf: the factor must be a finite number above 0");
       }},
      {"factor abc", Nothing,
       [](const fs::path&) {
         return Job({"--factor", "abc"});
       },
       [](const fs::path&) {
         return std::string("--factor abc: the factor must be a finite number above 0");
       }},
      {"mm factor 0", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1", "--mm", "0"});
       },
       [](const fs::path&) {
         return std::string("--mm 0: the factor must be a finite number above 0");
       }},
      {"no factor option", Nothing, [](const fs::path&) { return Job({}); },
       [](const fs::path&) {
         return std::string("give exactly one of --factor, --area-factor and --area-factors");
       }},
      {"two factor options", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1.5", "-a", "AREA    REACTION=150"});
       },
       [](const fs::path&) {
         return std::string("give exactly one of --factor, --area-factor and --area-factors");
       }},
      {"percent 1.5", Nothing,
       [](const fs::path&) {
         return Job({"-a", "AREA    REACTION=1.5"});
       },
       [](const fs::path&) {
         return std::string(
             "--area-factor AREA    REACTION=1.5: the percent must be a whole number above 0");
       }},
      {"percent 0", Nothing,
       [](const fs::path&) {
         return Job({"-a", "AREA    REACTION=0"});
       },
       [](const fs::path&) {
         return std::string(
             "--area-factor AREA    REACTION=0: the percent must be a whole number above 0");
       }},
      {"percent +150", Nothing,
       [](const fs::path&) {
         return Job({"-a", "AREA    REACTION=+150"});
       },
       [](const fs::path&) {
         return std::string(
             "--area-factor AREA    REACTION=+150: the percent must be a whole number above 0");
       }},
      {"factor with a decimal comma", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1,5"});
       },
       [](const fs::path&) {
         return std::string("--factor 1,5: the factor must be a finite number above 0");
       }},
      {"area factor without percent", Nothing,
       [](const fs::path&) {
         return Job({"-a", "AREA    REACTION"});
       },
       [](const fs::path&) {
         return std::string("--area-factor AREA    REACTION: expected NAME=PERCENT");
       }},
      {"301 area factors", Nothing, [](const fs::path&) { return ManyAreaFactors(301); },
       [](const fs::path&) {
         return std::string("--area-factor: 301 area factors; at most 300 are allowed");
       }},
      {"area name of 512 characters", Nothing,
       [](const fs::path&) {
         return Job({"-a", std::string(512, 'N') + "=150"});
       },
       [](const fs::path&) {
         return "--area-factor: the area name \"" + std::string(40, 'N') +
                "...\" is longer than 511 characters";
       }},
      {"area given twice", Nothing,
       [](const fs::path&) {
         return Job({"-a", "AREA    REACTION=150", "-a", "AREA    REACTION=120"});
       },
       [](const fs::path&) {
         return std::string("--area-factor: the area \"AREA    REACTION\" is given twice");
       }},
      {"area factors file that is no object",
       [](const fs::path& w) { zetest::WriteFile(w / "factors.json", "[150]"); },
       [](const fs::path&) {
         return Job({"--area-factors", "factors.json"});
       },
       [](const fs::path& w) {
         return Path(w, "factors.json") + ": not a JSON object of area names and percents";
       }},
      {"area factors file with a fractional percent",
       [](const fs::path& w) {
         zetest::WriteFile(w / "factors.json", R"({"AREA    REACTION": 12.5})");
       },
       [](const fs::path&) {
         return Job({"--area-factors", "factors.json"});
       },
       [](const fs::path& w) {
         return Path(w, "factors.json") +
                ": \"AREA    REACTION\": the percent must be a whole number above 0";
       }},
      {"area factors file with a NUL in a name",
       [](const fs::path& w) {
         zetest::WriteFile(w / "factors.json", R"({"AREA    REACTION\u0000X": 150})");
       },
       [](const fs::path&) {
         return Job({"--area-factors", "factors.json"});
       },
       [](const fs::path& w) {
         return Path(w, "factors.json") +
                ": the area name \"AREA    REACTION\\u0000...\" holds a NUL character";
       }},
      {"area factors file that is missing", Nothing,
       [](const fs::path&) {
         return Job({"--area-factors", "factors.json"});
       },
       [](const fs::path& w) { return Path(w, "factors.json") + ": no such file"; }},
      {"from frequency 55", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1", "--from-hz", "55"});
       },
       [](const fs::path&) { return std::string("--from-hz 55: the frequency must be 50 or 60"); }},
      {"to frequency 60.0", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1", "--to-hz", "60.0"});
       },
       [](const fs::path&) { return std::string("--to-hz 60.0: the frequency must be 50 or 60"); }},
      {"voltage that is no number", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1", "--voltages", "400, high"});
       },
       [](const fs::path&) {
         return std::string("--voltages 400, high: each voltage must be a number above 0");
       }},
      {"output folder that is not empty",
       [](const fs::path& w) {
         fs::create_directory(w / "out");
         zetest::WriteFile(w / "out" / "notes.txt", "keep");
       },
       [](const fs::path&) {
         return Job({"-f", "1.5", "--output", "out"});
       },
       [](const fs::path& w) { return Path(w, "out") + ": the output folder is not empty"; }},
      {"report in a folder that does not exist", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1.5", "--report", "gone/scale.rep"});
       },
       [](const fs::path& w) {
         return Path(w, "gone/scale.rep") + ": cannot be written: no folder " + Path(w, "gone");
       }},
      {"report that is a folder", [](const fs::path& w) { fs::create_directory(w / "rep"); },
       [](const fs::path&) {
         return Job({"-f", "1.5", "--report", "rep"});
       },
       [](const fs::path& w) { return Path(w, "rep") + ": cannot be written: it is a folder"; }},
      {"report that is the new output folder", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1.5", "--output", "out", "--report", "out"});
       },
       [](const fs::path& w) {
         return Path(w, "out") + ": cannot be written: it is the output folder";
       }},
      {"report that is the new output folder with a separator", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1.5", "--output", "out", "--report", "out/"});
       },
       [](const fs::path& w) { return Path(w, "out/") + ": cannot be written: it is a folder"; }},
      {"card limits file that is missing", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1.5", "--card-limits", "limits.txt"});
       },
       [](const fs::path& w) { return Path(w, "limits.txt") + ": no such file"; }},
      {"card limits path longer than the record holds",
       [](const fs::path& w) {
         zetest::WriteFile(w / (std::string(250, 'x') + ".txt"), "[NB32]\n");
       },
       [](const fs::path&) {
         return Job({"-f", "1.5", "--card-limits", std::string(250, 'x') + ".txt"});
       },
       [](const fs::path& w) {
         return Path(w, (std::string(250, 'x') + ".txt").c_str()) +
                ": the card limits path is longer than 255 characters";
       }},
      {"empty card attribute name", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1.5", "--cards", ""});
       },
       [](const fs::path&) {
         return std::string("--cards \"\": an attribute name of 1 to 127 characters is expected");
       }},
      {"area card attribute name of 128 characters", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1.5", "--area-cards", std::string(128, 'C')});
       },
       [](const fs::path&) {
         return "--area-cards \"" + std::string(128, 'C') +
                "\": an attribute name of 1 to 127 characters is expected";
       }},
      {"card attribute given twice", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1.5", "--cards", "CpCards", "--cards", "CPCARDS"});
       },
       [](const fs::path&) { return std::string("--cards \"CPCARDS\": given twice"); }},
      {"report over the card limits file", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1.5", "--card-limits", "plant/card-limits.txt", "--report",
                     "plant/card-limits.txt"});
       },
       [](const fs::path& w) {
         return Path(w, "plant/card-limits.txt") + ": the report would overwrite " +
                Path(w, "plant/card-limits.txt");
       }},
      {"factor 150 with --strict", Nothing,
       [](const fs::path&) {
         return Job({"--factor", "150", "--strict"});
       },
       [](const fs::path&) {
         return std::string(
             "--factor 150: a factor above 10 makes the plant 150 times its size; read as a "
             "percent, 150 would be a factor of 1.5; refused as the job is strict");
       }},
      {"factor 0.05 with --strict", Nothing,
       [](const fs::path&) {
         return Job({"--factor", "0.05", "--strict"});
       },
       [](const fs::path&) {
         return std::string(
             "--factor 0.05: a factor below 0.1 makes the plant 0.05 times its size (5 percent "
             "of it); refused as the job is strict");
       }},
      {"wire-size units other than M", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1.5", "--wire-size-units", "mm"});
       },
       [](const fs::path&) {
         return std::string(
             "--wire-size-units mm: the wire-size units are M (metric: sizes given in AWG are "
             "written in mm2) or none (sizes given in mm2 are written in AWG)");
       }},
      {"report over the project", Nothing,
       [](const fs::path&) {
         return Job({"-f", "1.5", "--report", "plant/project.json"});
       },
       [](const fs::path& w) {
         return Path(w, "plant/project.json") + ": the report would overwrite " +
                Path(w, "plant/project.json");
       }},
  };
  return cases;
}

class InputFaultTest : public CliTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(InputFaultTest, EndsWithStatus2AndWritesNothing) {
  const FaultCase& fault = GetParam();
  fault.prepare(work);
  const auto before = Snapshot(work);

  const Outcome run = Scale(fault.args(work));

  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "ze-scale: " + fault.message(work) + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Snapshot(work), before);
}

INSTANTIATE_TEST_SUITE_P(Cli, InputFaultTest, ::testing::ValuesIn(FaultCases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           std::string name;
                           for (const char* c = info.param.title; *c; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

// Faults told by the readers of the files: the message is the reader's and
// names the file and the line.
TEST_F(CliTest, MalformedFilesEndWithStatus2AndTheReadersMessage) {
  struct Malformed {
    const char* file;
    const char* text;
    const char* message;  // after the file name
  };
  const Malformed cases[] = {
      {"plant/project.json", "{\n  \"areas\": 12\n}\n", ":2:12: areas: expected an array"},
      {"plant/project.json", "{\n  \"areas\": [\n",
       ":3:1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
       "literal"},
      {"plant/rules.txt", "[AREA]\nCpAreaLength 0.5\n", ":2: expected '=' in \"CpAreaLength 0.5\""},
      {"plant/projinfo", "[Project Information\n", ":1: unclosed '[' in \"[Project Information\""},
      {"plant/card-limits.txt", "[NB32]\ndiameter\n", ":2: expected '=' in \"diameter\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(plant);
    fs::copy(Example(), plant, fs::copy_options::recursive);
    zetest::WriteFile(work / c.file, c.text);
    const auto before = Snapshot(work);

    const Outcome run = Scale(Job({"-f", "1.5", "--card-limits", "plant/card-limits.txt"}));

    EXPECT_EQ(run.status, 2);
    // The rules file's lines are told by its path as given.
    const std::string file = c.file == std::string("plant/rules.txt") ? c.file : At(c.file);
    EXPECT_EQ(run.err, "ze-scale: " + file + c.message + "\n");
    EXPECT_EQ(Snapshot(work), before);
  }
}

TEST_F(CliTest, CommandLineFaultsEndWithStatus2AndTheParsersMessage) {
  struct Fault {
    std::vector<std::string> args;
    const char* message;
  };
  const Fault cases[] = {
      {Job({"-f", "1.5", "--bogus"}), "The following argument was not expected: --bogus"},
      {Job({"-f", "1.5", "--progress", "sometimes"}),
       "--progress: sometimes not in {auto,always,never}"},
      {{"plant", "-f", "1.5"}, "--rules is required"},
      {Job({"-f", "1.5", "-q", "-v"}), "--quiet excludes --verbose"},
      {Job({"-f", "1.5", "-f", "2"}), "--factor: given more than once; give it once"},
      {{"chek", "plant", "--rules", "plant/rules.txt"},
       "\"chek\" is no command and no project (did you mean check?)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto before = Snapshot(work);
    const Outcome run = Scale(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              std::string("ze-scale: ") + c.message + "\nRun with --help for more information.\n");
    EXPECT_EQ(Snapshot(work), before);
  }
}

TEST_F(CliTest, HelpAndVersionEndWithStatus0) {
  const Outcome help = Scale({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: ze-scale [OPTIONS] PROJECT"), std::string::npos) << help.out;
  for (const char* option : {"--cards NAME", "--area-cards NAME", "--card-limits FILE"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }

  const Outcome version = Scale({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_match(version.out, std::regex("ze-scale [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
}

}  // namespace
}  // namespace zecli_test
