// A hosted scaling job on an in-memory project and rules text, for the tests
// of the module: the work folder, the captured sinks, the project, the rules
// file and the context live exactly as long as the job.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/module_state.h"
#include "support/test_support.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace zetest {

// A component's object name: its item type code padded to 14 characters,
// then its own name.
inline std::string ComponentName(std::string code, std::string_view own) {
  code.resize(14, ' ');
  return code + std::string(own);
}

class ScaleJob {
 public:
  static constexpr const char* kRulesPath = "rules.ini";
  static constexpr const char* kReportPath = "scale.rep";

  // What a Scale call would store: the reports on, neutral cost and labour
  // factors; the project units "I-P".
  ScaleJob(std::string_view projectJson, std::string_view rulesText)
      : project(LoadProject(projectJson)),
        rules(kRulesPath, rulesText),
        ctx("PLANT", "BASE", kRulesPath, "", kReportPath, 0, project.get()) {
    ctx.m_bReport = 1;
    ctx.m_dCM = 1;
    ctx.m_dMM = 1;
    text_copy(ctx.m_szUnits, "I-P");
    status.writes.clear();
  }

  std::unique_ptr<CzeProjectObject> Area(const std::string& name) {
    return std::make_unique<CzeProjectObject>(name.c_str(), kClassArea, *project, 0);
  }

  // Component `index` of an area, opened as the traversal opens it.
  std::unique_ptr<CzeProjectObject> Component(const std::string& area, int index = 0) {
    auto parent = Area(area);
    std::unique_ptr<TList> list(parent->GetRelatives(kRelativesComponents, 0));
    if (!list || index >= list->GetCount()) return nullptr;
    CzeObjectInfoNode node;
    node.Load(list->GetAt(index));
    return std::unique_ptr<CzeProjectObject>(node.Instantiate(*parent, 0));
  }

  // The reports as written so far.
  std::string Report() { return Flushed(ctx.m_fpReport.get(), kReportPath); }
  std::string Errors() { return Flushed(ctx.m_fpErrors.get(), "scaleError.rep"); }

  // The report from the end of the header's time line on.
  std::string ReportAfterTime() {
    const std::string report = Report();
    const auto at = report.find("\nTime: ");
    if (at == std::string::npos) return report;
    return report.substr(report.find('\n', at + 1) + 1);
  }

  static std::optional<double> Number(const CzeValueObject& object, const char* name) {
    double number = 0;
    char units[128];
    if (!object.GetValue(name, number, units)) return std::nullopt;
    return number;
  }

  static std::string Units(const CzeValueObject& object, const char* name) {
    double number = 0;
    char units[128] = "";
    object.GetValue(name, number, units);
    return units;
  }

  // The texts written to one status line, in order.
  std::vector<std::string> StatusTexts(int line) const {
    std::vector<std::string> texts;
    for (const auto& write : status.writes) {
      if (write.line == line) texts.push_back(write.text);
    }
    return texts;
  }

  ScopedWorkDir dir;
  CapturedMessages messages;
  CapturedStatus status;
  std::unique_ptr<CzeProject> project;
  ScopedKeyData rules;
  CzeScale ctx;

 private:
  std::string Flushed(std::FILE* stream, const char* path) {
    if (stream != nullptr) std::fflush(stream);
    return ReadFile(dir.Path() / path);
  }
};

// The text form of an attribute ("12.5, FEET"), or "<none>" when the object
// does not have it.
inline std::string TextOf(const CzeValueObject& object, const char* name) {
  char text[6144];
  return object.GetValue(name, text) ? std::string(text) : std::string("<none>");
}

}  // namespace zetest
