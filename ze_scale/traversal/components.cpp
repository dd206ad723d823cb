// The walk over the components of an area: each component's item type code,
// its rules section and handler, its nozzles and installation bulks, and
// its commit.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bulk_sections.h"
#include "context/decisions.h"
#include "context/module_state.h"
#include "context/report_line.h"
#include "item_type.h"
#include "object_names.h"
#include "pgwin.h"
#include "rules/rules_cache.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace {

using zescale::kItemTypeLength;

using zescale::BulkSection;
using zescale::kBulkSections;

// Runs the handler of the section on the component. Gives false when the
// handler is the unit cost library's, after which nothing more is done for
// the component.
bool RunSectionHandler(CzeScale& ctx, const char* section, CzeProjectObject& component,
                       double factor) {
  if (text_equal_nocase(section, "HE 2") || text_equal_nocase(section, "RB 1")) {
    ctx.UpdateHeatExchangeComponent(section, &component, factor);
  } else if (text_equal_nocase(section, "HE 9")) {
    ctx.UpdateHeatExchangeComponent2(section, &component, factor);
  } else if (text_equal_nocase(section, "LIB")) {
    ctx.UpdateLIBComponent(section, &component, factor);
    return false;
  } else {
    ctx.UpdateComponent(section, &component, factor);
  }
  return true;
}

}  // namespace

int CzeScale::ScaleAreaComponents(CzeProjectObject& area, double factor) {
  if (!area.IsValid() || area.ClassId() != kClassArea) return 0;
  zescale::PlaceScope place(*this);
  if (place) place->area = area.ObjectName();
  CzeObjectInfoNode node(nullptr, nullptr, nullptr, 0, 0, nullptr);
  const std::unique_ptr<TList> components(area.GetRelatives(kRelativesComponents, 0));
  g_fComponentStep = 0;
  const int count = components ? components->GetCount() : 0;
  if (count == 0) return 1;
  g_fComponentStep = g_fAreaStep / static_cast<float>(count);
  for (int j = 0; j < count; ++j) {
    node.Load(components->GetAt(j));
    // Each component is destroyed before the next is opened.
    const std::unique_ptr<CzeProjectObject> component(node.Instantiate(area, 0));
    if (!component || !component->IsValid()) continue;
    ScaleOneComponent(*component, factor);
    zescale::AdvanceProgress(g_fComponentStep);
  }
  return 1;
}

int CzeScale::ScaleOneComponent(CzeProjectObject& component, double factor) {
  if (!component.IsValid()) return 0;
  const std::string_view objectName = component.ObjectName();
  const zescale::ItemType type = zescale::ReadItemType(objectName);
  text_copy(m_szItemType, type.code);
  zescale::PlaceScope place(*this);
  if (place) {
    place->kind = ZeObjectKind::kComponent;
    place->component = objectName;
    place->name = objectName;
  }
  // The item type code as the component's name gives it, before a cost-known
  // code is replaced for the lookup.
  std::optional<std::string> itemType;
  if (zescale::Observed(*this)) itemType.emplace(m_szItemType);
  const std::string_view ownName = zescale::Characters(objectName, kItemTypeLength);

  zescale::ComposedLine(*this) << "Scaling up project component: " << ownName;
  status_write(zescale::ProgressNow(), 3, m_szLine);
  zescale::ComposedLine(*this) << "\n" << std::string_view(m_szItemType) << "|" << ownName << "\n";
  AddToReport(0);

  // The rules are looked up by the lookup code ("Cost Known" for a
  // cost-known item).
  text_copy(m_szItemType, type.lookupCode);
  const char* shortCode = type.shortCode.c_str();
  const char* classPart = type.classPart.c_str();
  zescale::RulesCache* kept = KeptRules();
  zescale::ComponentSection read;
  const zescale::ComponentSection& found =
      kept ? kept->ForItemType(*this, shortCode, classPart)
           : (read = zescale::ReadComponentSection(*this, shortCode, classPart));
  if (!found.found && itemType) {
    const std::string note = "no rules section for item type \"" + *itemType + "\"";
    ZeDecision decision;
    decision.status = ZeDecisionStatus::kNotScaled;
    decision.note = note;
    zescale::Tell(*this, decision);
  }
  if (found.found && !RunSectionHandler(*this, found.section.c_str(), component, factor)) {
    return 1;
  }

  if (component.CanHaveNozzles()) {
    zescale::PlaceScope nozzles(*this);
    if (nozzles) nozzles->kind = ZeObjectKind::kNozzle;
    UpdateComponent("_Nozzles", &component, factor);
  }
  const bool resizing = zescale::DiffersFromOne(factor);
  for (const BulkSection& bulks : kBulkSections) {
    if (resizing || bulks.atFactorOne) {
      UpdateComponentNBs(bulks.section, &component, bulks.bulkId, factor);
    }
  }
  component.Commit();
  return 1;
}
