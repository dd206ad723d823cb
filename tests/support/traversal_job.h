// A hosted scaling job for the traversal and component kind tests: a project
// from JSON text, a rules file from a string and a context on both, in a
// fresh working folder, with the status window and messages captured.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/module_state.h"
#include "support/test_support.h"
#include "ze_scale.h"

namespace zetest {

// A component's object name: its item type code padded to 14 characters,
// then its own name.
inline std::string ComponentName(std::string code, std::string_view own) {
  code.resize(14, ' ');
  return code + std::string(own);
}

class TraversalJob {
 public:
  static constexpr const char* kRules = "rules.ini";
  static constexpr const char* kReport = "scale.rep";

  TraversalJob(std::string_view projectJson, std::string_view rulesText)
      : project(LoadProject(projectJson)),
        rules(kRules, rulesText),
        ctx(std::make_unique<CzeScale>("PLANT", "BASE", kRules, nullptr, kReport, 0,
                                       project.get())) {
    // What a Scale call stores: tests that call the traversal directly
    // scale with the reports on and neutral cost and labour factors.
    ctx->m_bReport = 1;
    ctx->m_dCM = 1;
    ctx->m_dMM = 1;
    status.writes.clear();
  }

  // The scaling report as written so far.
  std::string Report() {
    if (ctx && ctx->m_fpReport) std::fflush(ctx->m_fpReport.get());
    return ReadFile(dir.Path() / kReport);
  }

  // The report from the end of the header's time line on.
  std::string ReportAfterTime() {
    const std::string report = Report();
    const auto at = report.find("\nTime: ");
    if (at == std::string::npos) return report;
    return report.substr(report.find('\n', at + 1) + 1);
  }

  std::unique_ptr<CzeProjectObject> Area(const std::string& name) {
    return std::make_unique<CzeProjectObject>(name.c_str(), kClassArea, *project, 0);
  }

  // Component `index` of an area, opened as the traversal opens it.
  std::unique_ptr<CzeProjectObject> Component(const std::string& area, int index) {
    auto parent = Area(area);
    std::unique_ptr<TList> list(parent->GetRelatives(kRelativesComponents, 0));
    if (!list || index >= list->GetCount()) return nullptr;
    CzeObjectInfoNode node;
    node.Load(list->GetAt(index));
    return std::unique_ptr<CzeProjectObject>(node.Instantiate(*parent, 0));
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
  CapturedStatus status;
  CapturedMessages messages;
  std::unique_ptr<CzeProject> project;
  ScopedKeyData rules;
  std::unique_ptr<CzeScale> ctx;
};

}  // namespace zetest
