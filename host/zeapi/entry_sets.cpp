// Installation bulks and unit cost library entries of a component.
#include "model.h"

using zemodel::Kind;

namespace {

zemodel::Node* BulkOf(CzeValueObject* component, long bulkId) {
  if (!component || !component->Node()) return nullptr;
  return component->Node()->FindChild(Kind::Bulk, bulkId, {});
}

int EntryNames(const zemodel::Node* node, Kind kind, CStrList& list) {
  if (!node) return 0;
  zemodel::ListEntries(*node, kind, list);
  return 1;
}

CzeInstallationBulk* NewEntry(const zemodel::Node* node, Kind kind, const char* name) {
  if (!node || !name) return nullptr;
  zemodel::Node* entry = zemodel::OpenEntry(*node, kind, name);
  return entry ? new CzeInstallationBulk(entry->doc, entry) : nullptr;
}

}  // namespace

CzeInstallationBulk::CzeInstallationBulk(long bulkId, CzeValueObject* component, int) {
  if (zemodel::Node* bulk = BulkOf(component, bulkId)) Bind(bulk->doc, bulk);
}

CzeInstallationBulkSet::CzeInstallationBulkSet(long bulkId, CzeValueObject* component, int) {
  if (zemodel::Node* bulk = BulkOf(component, bulkId)) Bind(bulk->doc, bulk);
}

int CzeInstallationBulkSet::GetEntries(CStrList& list) const {
  return EntryNames(Node(), Kind::BulkEntry, list);
}

CzeInstallationBulk* CzeInstallationBulkSet::InstantiateEntry(const char* name) const {
  return NewEntry(Node(), Kind::BulkEntry, name);
}

// The set is the component itself, seen through its "ucl" entries: every
// valid component has one, empty when the file lists none.
CzeUCLEntrySet::CzeUCLEntrySet(CzeUCLObject* component, int) {
  if (component && component->Node()) Bind(component->Document(), component->Node());
}

int CzeUCLEntrySet::GetEntries(CStrList& list) const {
  return EntryNames(Node(), Kind::UclEntry, list);
}

CzeUCLEntry* CzeUCLEntrySet::InstantiateEntry(const char* name) const {
  return NewEntry(Node(), Kind::UclEntry, name);
}
