// Simulator cases of the open projects and their objects.
#include <string_view>

#include "model.h"

using zemodel::Kind;

namespace {

// The case of that name (and type, when the case gives one) in `doc`.
zemodel::Node* CaseIn(const zemodel::Document& doc, std::string_view name, int type) {
  const auto found = doc.simCasesByName.find(name);
  if (found == doc.simCasesByName.end()) return nullptr;
  for (zemodel::Node* simCase : found->second) {
    if (!simCase->hasType || simCase->id == type) return simCase;
  }
  return nullptr;
}

}  // namespace

CzeSimCase::CzeSimCase(void*, const char* caseName, const char* projectName,
                       const char* scenarioName, int, int type) {
  const std::string_view project(projectName ? projectName : "");
  const std::string_view scenario(scenarioName ? scenarioName : "");
  const auto& open = zemodel::OpenDocuments();
  for (auto doc = open.rbegin(); doc != open.rend(); ++doc) {  // the last opened first
    if ((*doc)->projectName != project || (*doc)->scenarioName != scenario) continue;
    if (zemodel::Node* simCase = CaseIn(**doc, caseName ? caseName : "", type)) {
      Bind(*doc, simCase);
      return;
    }
  }
}

CzeSimCaseObject::CzeSimCaseObject(const char* name, long classId, CzeSimCase& simCase, int) {
  const zemodel::Node* node = simCase.Node();
  if (!node || !name) return;
  if (zemodel::Node* object = node->FindChild(Kind::SimObject, classId, name)) {
    Bind(object->doc, object);
  }
}
