// Templates: the slots (display name, units, default, limits) that describe
// the attributes of an object.
#include "model.h"

namespace {

const zemodel::Template* TemplateOf(const CzeValueObject& object) {
  const zemodel::Node* node = object.Node();
  if (!node || !node->templateName) return nullptr;
  const auto& byName = node->doc->templateByName;
  const auto found = byName.find(node->templateName->Text());
  return found == byName.end() ? nullptr : found->second;
}

int Item(const zemodel::Template* found, const char* slot, const char* item, CzeString& out) {
  if (!found || !slot || !item) return 0;
  const zemodel::Value* text = found->SlotItem(slot, item);
  if (!text) return 0;
  out = CzeString(std::string(text->Text()));
  return 1;
}

}  // namespace

CzeTemplate::CzeTemplate(long classId, const char* name, int isIP, int) {
  if (!name) return;
  const zemodel::UnitsSet units = isIP ? zemodel::UnitsSet::IP : zemodel::UnitsSet::Metric;
  const auto& open = zemodel::OpenDocuments();
  for (auto doc = open.rbegin(); doc != open.rend(); ++doc) {  // the last opened first
    m_template = (*doc)->FindAreaTemplate(classId, name, units);
    if (m_template) return;
  }
}

CzeTemplate::CzeTemplate(const CzeValueObject& object, int) : m_template(TemplateOf(object)) {}

int CzeTemplate::GetSlotAttribute(const char* slot, const char* attribute, CzeString& out) const {
  return Item(m_template, slot, attribute, out);
}

int CzeTemplate::GetSlotUnits(const char* slot, CzeString& out) const {
  return Item(m_template, slot, "Units", out);
}

int CzeTemplate::GetSlotDefault(const char* slot, CzeString& out) const {
  return Item(m_template, slot, "Default", out);
}

int CzeTemplate::GetSlotMin(const char* slot, CzeString& out) const {
  return Item(m_template, slot, "Min", out);
}

int CzeTemplate::GetSlotMax(const char* slot, CzeString& out) const {
  return Item(m_template, slot, "Max", out);
}

CzeTemplateSlot CzeTemplate::GetSlot(const char* slot) const {
  CzeTemplateSlot found;
  if (m_template && slot) found.m_items = m_template->Slot(slot);
  return found;
}

int CzeTemplateSlot::GetItem(const char* item, std::string_view& text) const {
  if (!item) return 0;
  const zemodel::Value* found = zemodel::SlotItemOf(m_items, item);
  if (!found) return 0;
  text = found->Text();
  return 1;
}

const char* CzeTemplate::ObjectName() const {
  return m_template && m_template->name ? m_template->name->CStr() : "";
}

int CzeTemplateList::GetATemplate(const CzeValueObject* object, CzeTemplate** found) {
  if (found) *found = nullptr;
  const zemodel::Template* model = object ? TemplateOf(*object) : nullptr;
  if (!model || !found) return 0;
  if (!model->handle) model->handle = std::make_unique<CzeTemplate>(model);
  *found = model->handle.get();
  return 1;
}
