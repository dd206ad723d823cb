// A whole hosted scaling job: a fuzzed project, rules file and factor, run
// as the command-line host runs one, in the current folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "keydata32.h"
#include "pgwin.h"
#include "qwtdlg32.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace {

constexpr const char* kRules = "rules.ini";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  textnum_set_message_sink([](std::string_view) {});
  qwt_set_error_list_sink([](void*, const char*, const std::vector<std::string>&) { return 1; });
  status_set_mode(StatusMode::Never);
  const auto parts = zefuzz::Parts(zefuzz::AsText(data, size), 4);
  std::string error;
  const std::unique_ptr<CzeProject> project = CzeProject::FromJson(parts[0], nullptr, &error);
  if (!project) return 0;
  if (!keydata_open_string(kRules, parts[1])) return 0;
  double factor = 1.5;
  if (convert_todouble(zefuzz::CString(parts[2]).c_str(), &factor) != 0) factor = 1.5;
  {
    CzeScale scale("PLANT", "BASE", kRules, "", "scale.rep", 0, project.get());
    if (scale.IsValid()) {
      CStrList voltages;
      voltages.AppendList(zefuzz::CString(parts[3]).c_str(), 0);
      scale.Set_WIRE_SIZE_UNITS_INPUT(CzeString(parts[3].empty() ? "" : "M"));
      const bool electrical = !parts[3].empty();
      scale.Scale(factor, 1.1, 1.2, CzeString("60"), CzeString(electrical ? "50" : "60"), 1,
                  voltages, electrical ? 1 : 0);
      scale.ShowScalingErrors();
    }
  }
  _ze_ld_34(kRules);
  // The scaled project still saves as a text that loads.
  const std::string saved = project->ToJson();
  if (!CzeProject::FromJson(saved, nullptr, &error)) {
    std::fprintf(stderr, "the scaled project does not load again: %s\n", error.c_str());
    std::abort();
  }
  return 0;
}
