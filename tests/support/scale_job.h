// A hosted scaling context on an in-memory project and rules text, for the
// tests of the module's passes. The work folder, the captured sinks, the
// project and the rules file live exactly as long as the context.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "support/test_support.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace zetest {

class ScaleJob {
 public:
  static constexpr const char* kRulesPath = "rules.ini";
  static constexpr const char* kReportPath = "report.txt";

  // A context with the report switch on and the project units "I-P".
  ScaleJob(std::string_view projectJson, std::string_view rulesText)
      : project(LoadProject(projectJson)),
        rules(kRulesPath, rulesText),
        ctx("PLANT", "BASE", kRulesPath, "", kReportPath, 0, project.get()) {
    ctx.m_bReport = 1;
    text_copy(ctx.m_szUnits, "I-P");
  }

  // The index-th component of an area, owned by the caller.
  std::unique_ptr<CzeProjectObject> Component(const char* areaName, int index = 0) {
    CzeProjectObject area(areaName, kClassArea, *project, 0);
    std::unique_ptr<TList> relatives(area.GetRelatives(kRelativesComponents, 0));
    if (!relatives || index >= relatives->GetCount()) return nullptr;
    return std::unique_ptr<CzeProjectObject>(relatives->GetAt(index).Instantiate(area, 0));
  }

  std::string Report() { return Flushed(ctx.m_fpReport.get(), kReportPath); }
  std::string Errors() { return Flushed(ctx.m_fpErrors.get(), "scaleError.rep"); }

  ScopedWorkDir dir;
  CapturedMessages messages;
  CapturedStatus status;
  std::unique_ptr<CzeProject> project;
  ScopedKeyData rules;
  CzeScale ctx;

 private:
  static std::string Flushed(std::FILE* stream, const char* path) {
    if (stream != nullptr) std::fflush(stream);
    return ReadFile(path);
  }
};

// The text form of an attribute ("12.5, FEET"), or "<none>" when the object
// does not have it.
inline std::string TextOf(const CzeValueObject& object, const char* name) {
  char text[6144];
  return object.GetValue(name, text) ? std::string(text) : std::string("<none>");
}

}  // namespace zetest
