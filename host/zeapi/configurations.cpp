// Configuration objects of a project, their items and their entries.
#include "model.h"

using zemodel::Kind;

namespace {

zemodel::Node* ConfigOf(CzeProject& project, long classId) {
  zemodel::Document* doc = project.Document();
  if (!doc) return nullptr;
  const auto found = doc->configByClass.find(classId);
  return found == doc->configByClass.end() ? nullptr : found->second;
}

}  // namespace

CzeProjectConfig::CzeProjectConfig(CzeProject& project, long classId, void*, int) {
  if (zemodel::Node* config = ConfigOf(project, classId)) Bind(config->doc, config);
}

CzeProjectConfigItem::CzeProjectConfigItem(long classId, CzeProjectConfig* config, void*, int) {
  if (!config || !config->Node()) return;
  if (zemodel::Node* item = config->Node()->FindChild(Kind::ConfigItem, classId, {})) {
    Bind(item->doc, item);
  }
}

CzeProjectStreamsConfig::CzeProjectStreamsConfig(CzeProject& project, long classId, int) {
  if (zemodel::Node* config = ConfigOf(project, classId)) Bind(config->doc, config);
}

int CzeProjectStreamsConfig::GetEntries(CStrList& list) const {
  const zemodel::Node* node = Node();
  if (!node) return 0;
  zemodel::ListEntries(*node, Kind::ConfigEntry, list);
  return 1;
}

CzeValueObject* CzeProjectStreamsConfig::InstantiateEntry(const char* name) const {
  const zemodel::Node* node = Node();
  if (!node || !name) return nullptr;
  zemodel::Node* entry = zemodel::OpenEntry(*node, Kind::ConfigEntry, name);
  return entry ? new CzeProjectObject(entry->doc, entry) : nullptr;
}
