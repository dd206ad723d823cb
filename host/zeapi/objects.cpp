// Areas, components and streams, and the info nodes that list them.
#include "model.h"

using zemodel::Kind;

CzeProjectObject::CzeProjectObject(const char* name, long classId, CzeProject& project, int) {
  zemodel::Document* doc = project.Document();
  if (!doc || !name) return;
  zemodel::Node* node = nullptr;
  if (classId == kClassArea) {
    node = doc->areaCursor.Open(doc->areas, Kind::Area, name);
  } else {
    node = doc->FindComponent(classId, name);
  }
  if (node) Bind(doc, node);
}

int CzeProjectObject::CanHaveNozzles() const { return Node() && Node()->nozzles ? 1 : 0; }

TList* CzeProjectObject::GetRelatives(long classId, int) const {
  const zemodel::Node* node = Node();
  if (!node || node->kind != Kind::Area || classId != kRelativesComponents) return nullptr;
  if (node->children.empty()) return nullptr;
  auto* list = new TList();
  for (zemodel::Node* child : node->children) list->Add(CzeObjectInfoNode(node->doc, child));
  return list;
}

CzeProjectObject* CzeObjectInfoNode::Instantiate(CzeProjectObject& parent, int) const {
  if (!m_node || !parent.IsValid() || m_node->parent != parent.Node()) return nullptr;
  return new CzeProjectObject(m_doc, m_node);
}

CzeProjectObject* CzeObjectInfoNode::InstantiateStream(CzeProject& project, int) const {
  if (!m_node || m_node->kind != Kind::Stream || m_node->doc != project.Document()) return nullptr;
  return new CzeProjectObject(m_doc, m_node);
}

TList* CzeProject::GetStreams(long classId) {
  zemodel::Document* doc = Document();
  if (!doc) return nullptr;
  const auto found = doc->streamsByClass.find(classId);
  if (found == doc->streamsByClass.end()) return nullptr;
  auto* list = new TList();
  for (zemodel::Node* stream : found->second) list->Add(CzeObjectInfoNode(doc, stream));
  return list;
}

int CzeProject::GetAreas(CStrList& list, int) {
  zemodel::Document* doc = Document();
  if (!doc) return 0;
  for (const zemodel::Node* area : doc->areas) list.Append(std::string(area->Name()).c_str(), 0);
  doc->areaCursor.Restart();
  return 1;
}
