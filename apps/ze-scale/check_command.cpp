#include "check_command.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "job/job.h"
#include "textnum32.h"

namespace zecli {

int RunCheckCommand(int argc, const char* const* argv) {
  CLI::App app{
      "Checks a scaling rules file against a project: values the rules cannot read, sections "
      "and attributes that nothing reaches, exponents outside the usual range, and components "
      "that no section reaches.",
      "ze-scale check"};
  app.footer(
      "A finding is what a job with --strict refuses; the components no section reaches are "
      "told as notes.\nExit status: 0 no findings, 3 findings, 2 an input cannot be read.");
  std::string project;
  std::string rules;
  app.add_option("PROJECT", project, "a project folder, or its project.json")
      ->required()
      ->type_name("");
  app.add_option("-r,--rules", rules, "scaling rules file")->required()->type_name("FILE");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "ze-scale check: " << e.what() << "\nRun with --help for more information.\n";
    return 2;
  }
  const zejob::Result result = zejob::CheckRules(project, rules);
  if (result.status == 2) {
    for (const auto& fault : result.faults) {
      std::cerr << "ze-scale check: " << text_escape_controls(zejob::FaultLine(fault)) << '\n';
    }
    return 2;
  }
  // A finding is a rules line that a job with --strict refuses; what no
  // section reaches is told after them and not counted.
  const std::string shown = zejob::ShownPath(result.paths.rules, result.paths.startFolder);
  std::size_t count = 0;
  for (const auto& finding : result.findings) {
    if (finding.unreached) continue;
    std::cout << text_escape_controls(zejob::FindingLine(finding, result.paths.startFolder))
              << '\n';
    ++count;
  }
  for (const auto& finding : result.findings) {
    if (!finding.unreached) continue;
    std::cout << text_escape_controls("note: " +
                                      zejob::FindingLine(finding, result.paths.startFolder))
              << '\n';
  }
  if (count == 0) {
    std::cout << shown << ": no findings\n";
    return 0;
  }
  std::cout << count << (count == 1 ? " finding" : " findings") << " in " << shown << '\n';
  return 3;
}

}  // namespace zecli
