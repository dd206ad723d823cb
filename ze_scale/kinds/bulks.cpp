// Installation bulks: the bulks of one bulk id of a component go through the
// rules pass under the section that belongs to the id.
#include <memory>
#include <string_view>

#include "bulk_sections.h"
#include "context/decisions.h"
#include "context/module_state.h"
#include "context/report_line.h"
#include "pgwin.h"
#include "ze_scale.h"

namespace {

void ShowBulkStatus(CzeScale& ctx, const CzeValueObject& component) {
  zescale::ComposedLine(ctx) << "Scaling Installation Bulks: "
                             << std::string_view(component.ObjectName());
  status_write(zescale::ProgressNow(), 3, ctx.m_szLine);
}

// Each entry's report line is written before the entry is opened, so an
// entry that fails to open still shows in the report.
void ScaleBulkSet(CzeScale& ctx, const char* section, CzeValueObject* component, long bulkId,
                  double factor) {
  // Most components have no bulk of most ids: the handle is made where it
  // is, not on the heap.
  CzeInstallationBulkSet set(bulkId, component, 0);
  if (!set.IsValid()) return;
  CStrList names;
  set.GetEntries(names);
  const int count = names.GetLength();
  for (int i = 0; i < count; ++i) {
    ShowBulkStatus(ctx, *component);
    zescale::ComposedLine(ctx) << "\n|" << std::string_view(section) << "|" << i << "|"
                               << static_cast<int>(bulkId) << "\n";
    ctx.AddToReport(0);
    // Destroyed before the next entry is opened.
    const CzeString name = names.GetTextAt(i, nullptr);
    const std::unique_ptr<CzeInstallationBulk> entry(set.InstantiateEntry(name.Text()));
    if (!entry || !entry->IsValid()) continue;
    zescale::PlaceScope place(ctx);
    if (place) {
      place->kind = ZeObjectKind::kBulk;
      place->made.assign(component->ObjectName()).append(" / ").append(section).append(" ");
      place->made += name.Str();
      place->NameMade();
    }
    ctx.UpdateComponent(section, entry.get(), factor);
    entry->Commit();
  }
  set.Commit();
}

void ScaleSingleBulk(CzeScale& ctx, const char* section, CzeValueObject* component, long bulkId,
                     double factor) {
  CzeInstallationBulk bulk(bulkId, component, 0);
  if (!bulk.IsValid()) return;
  ShowBulkStatus(ctx, *component);
  zescale::PlaceScope place(ctx);
  if (place) {
    place->kind = ZeObjectKind::kBulk;
    place->made.assign(component->ObjectName()).append(" / ").append(section);
    place->NameMade();
  }
  zescale::ComposedLine(ctx) << "\n|" << std::string_view(section) << "|"
                             << static_cast<int>(bulkId) << "\n";
  ctx.AddToReport(0);
  ctx.UpdateComponent(section, &bulk, factor);
  bulk.Commit();
}

}  // namespace

int CzeScale::UpdateComponentNBs(const char* section, CzeValueObject* component, long bulkId,
                                 double factor) {
  if (!component) return 1;
  // The ids of sets of entries are told by the table of bulk sections;
  // every other id names a single bulk.
  if (zescale::IsBulkSet(bulkId)) {
    ScaleBulkSet(*this, section, component, bulkId, factor);
  } else {
    ScaleSingleBulk(*this, section, component, bulkId, factor);
  }
  return 1;
}
