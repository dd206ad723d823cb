// Unit cost library components: their entries, not the component itself,
// go through the rules pass under the component's section.
#include <memory>
#include <string_view>

#include "context/decisions.h"
#include "context/module_state.h"
#include "context/report_line.h"
#include "object_names.h"
#include "pgwin.h"
#include "ze_scale.h"

namespace {

// A component's own name follows its 14-character item type code.
std::string_view OwnName(const CzeValueObject& component) {
  return zescale::Characters(component.ObjectName(), zescale::kItemTypeLength);
}

}  // namespace

int CzeScale::UpdateLIBComponent(const char* section, CzeValueObject* component, double factor) {
  if (!component || !component->IsValid()) return 0;
  CzeUCLEntrySet set(component, 0);
  if (!set.IsValid()) return 0;
  CStrList names;
  set.GetEntries(names);
  const int count = names.GetLength();
  for (int i = 0; i < count; ++i) {
    // Destroyed before the next entry is opened.
    const CzeString entryName = names.GetTextAt(i, nullptr);
    const std::unique_ptr<CzeUCLEntry> entry(set.InstantiateEntry(entryName.Text()));
    // Only entries that open get lines; the index still counts the others.
    if (!entry || !entry->IsValid()) continue;
    zescale::PlaceScope place(*this);
    if (place) {
      place->kind = ZeObjectKind::kEntry;
      place->made.assign(component->ObjectName()).append(" / ");
      place->made += entryName.Str();
      place->NameMade();
    }
    zescale::ComposedLine(*this) << "Scaling UCL: " << std::string_view(component->ObjectName());
    status_write(zescale::ProgressNow(), 3, m_szLine);
    const std::string_view name = OwnName(*component);
    // The name as "%.*s" wrote it: up to a NUL it may hold.
    zescale::ComposedLine(*this) << "\nUCL|" << name.substr(0, name.find('\0')) << "|" << i << "\n";
    AddToReport(0);
    UpdateComponent(section, entry.get(), factor);
    entry->Commit();
  }
  set.Commit();
  return 1;
}
