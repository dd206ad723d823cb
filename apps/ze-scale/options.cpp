#include "options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

#include "suggest.h"

namespace zecli {

namespace {

constexpr const char* kDescription =
    "Scales the capacity of an estimating project by the rules of a scaling rules file, and "
    "relocates it when the factor is 1.";

constexpr const char* kFooter =
    "Exactly one of --factor, --area-factor and --area-factors is given. Relative paths are "
    "taken from the current folder; the job runs in the project's folder (or in DIR with "
    "--output), where projinfo is read and scaleError.rep is written.\n"
    "Exit status: 0 done, 1 the job could not run or the project could not be saved, 2 an input "
    "is wrong (nothing was written), 3 the rules check has findings and --strict was given.\n"
    "ze-scale check PROJECT --rules FILE checks the rules file against the project alone; "
    "ze-scale --list-areas PROJECT lists its areas.\n"
    "\n"
    "Examples:\n"
    "  ze-scale plant --rules plant/rules.txt --factor 1.5 --output out/plant-x1.5\n"
    "  ze-scale plant --rules plant/rules.txt --area-factor 'AREA    REACTION=150' --dry-run\n"
    "  ze-scale check plant --rules plant/rules.txt";

// Records an optional text only when the option was given.
void AddOptional(CLI::App& app, const char* names, const char* typeName,
                 std::optional<std::string>& target, const char* help) {
  app.add_option_function<std::string>(
         names, [&target](const std::string& value) { target = value; }, help)
      ->type_name(typeName);
}

// " (did you mean --x?)" for the first option of the command line that the
// program does not know and that is close to one it does.
std::string UnknownOptionHint(const CLI::App& app, int argc, const char* const* argv) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const auto& name : option->get_lnames()) names.push_back("--" + name);
  }
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") break;
    if (arg.rfind("--", 0) != 0) continue;
    arg = arg.substr(0, arg.find('='));
    if (std::find(names.begin(), names.end(), arg) != names.end()) continue;
    if (const auto hint = DidYouMean(arg, names); !hint.empty()) return hint;
  }
  return {};
}

}  // namespace

std::optional<int> ParseOptions(int argc, const char* const* argv, Options& options) {
  options.commandLine.assign(argv, argv + argc);
  CLI::App app{kDescription, "ze-scale"};
  app.footer(kFooter);
  app.set_version_flag("--version", std::string("ze-scale ") + ZE_SCALE_VERSION);
  app.add_option_function<std::string>(
         "--list-areas",
         [&options](const std::string& project) {
           options.listAreas = project;
           // Nothing else of the command line is needed.
           throw CLI::Success();
         },
         "print every area name of PROJECT (quoted) with its component count")
      ->type_name("PROJECT")
      ->trigger_on_parse();

  app.add_option("PROJECT", options.project, "a project folder, or its project.json")
      ->required()
      ->type_name("");
  app.add_option("-r,--rules", options.rules, "scaling rules file")->required()->type_name("FILE");
  AddOptional(app, "-f,--factor", "F", options.factor,
              "one scale factor for every area; 1 relocates only");
  app.add_option("-a,--area-factor", options.areaFactors,
                 "a factor for one area in percent, split at the last '=' (repeatable); areas not "
                 "named are not visited")
      ->type_size(1)
      ->allow_extra_args(false)
      ->type_name("NAME=PERCENT");
  AddOptional(app, "--area-factors", "FILE", options.areaFactorsFile,
              "a JSON object {\"area name\": percent} file");
  AddOptional(app, "--report", "FILE", options.report,
              "the scaling report (default: scale.rep in the job's folder)");
  app.add_flag("--no-report", options.noReport, "write no report lines");
  app.add_option("--cm", options.cm, "the CM factor")->capture_default_str()->type_name("F");
  app.add_option("--mm", options.mm, "the MM factor (labour hours)")
      ->capture_default_str()
      ->type_name("F");
  app.add_option("--from-hz", options.fromHz, "source electrical frequency, 50 or 60")
      ->capture_default_str()
      ->type_name("HZ");
  app.add_option("--to-hz", options.toHz, "target electrical frequency, 50 or 60")
      ->capture_default_str()
      ->type_name("HZ");
  app.add_option("--voltages", options.voltages,
                 "voltage list of the target location, comma-separated")
      ->type_name("LIST");
  app.add_flag("--electrical", options.electrical, "voltage and wire-size conversions on");
  app.add_option("--wire-size-units", options.wireSizeUnits, "wire-size input units (M for metric)")
      ->type_name("U");
  AddOptional(app, "-o,--output", "DIR", options.output,
              "copy project.json and projinfo to DIR (new or empty) and run the job there");
  app.add_flag("--dry-run", options.dryRun, "run the job and write the reports, save nothing");
  app.add_flag("--show-errors", options.showErrors,
               "list the values held at their limits at the end");
  std::string progress = "auto";
  app.add_option("--progress", progress,
                 "progress line on standard error: auto (a terminal), always, never")
      ->check(CLI::IsMember({"auto", "always", "never"}))
      ->capture_default_str()
      ->type_name("WHEN");
  app.add_flag("--timings", options.timings, "print the time of load, scaling and save");
  AddOptional(app, "--changes", "FILE", options.changes,
              "the change table (default: scale.csv beside the report)");
  std::string changesFormat = "csv";
  app.add_option("--changes-format", changesFormat,
                 "csv (RFC 4180) or json (one JSON object a line)")
      ->check(CLI::IsMember({"csv", "json"}))
      ->capture_default_str()
      ->type_name("FORMAT");
  app.add_flag("-q,--quiet", options.quiet, "print nothing but errors");
  app.add_flag("-v,--verbose", options.verbose, "list the components no section reaches too");
  app.add_flag("--strict", options.strict,
               "refuse the job (exit 3, nothing written) when the rules check has findings");
  app.add_option(
         "--cards", options.cards,
         "a component attribute holding card records, scaled with its area's factor (repeatable)")
      ->type_size(1)
      ->allow_extra_args(false)
      ->type_name("NAME");
  app.add_option(
         "--area-cards", options.areaCards,
         "an area attribute holding card records, scaled with its area's factor (repeatable)")
      ->type_size(1)
      ->allow_extra_args(false)
      ->type_name("NAME");
  AddOptional(app, "--card-limits", "FILE", options.cardLimits,
              "limits of card pipe diameters and lengths (a keyed data file)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::Success&) {
    return std::nullopt;  // --list-areas
  } catch (const CLI::ParseError& e) {
    std::cerr << "ze-scale: " << e.what() << UnknownOptionHint(app, argc, argv)
              << "\nRun with --help for more information.\n";
    return 2;
  }
  options.changesJson = changesFormat == "json";
  options.progress = progress == "always"  ? ProgressWhen::Always
                     : progress == "never" ? ProgressWhen::Never
                                           : ProgressWhen::Auto;
  return std::nullopt;
}

}  // namespace zecli
