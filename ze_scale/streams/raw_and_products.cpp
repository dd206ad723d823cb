// Raw materials and products: the rate of every entry of the project's raw
// material and product configurations follows the capacity.
#include <memory>
#include <new>

#include "context/decisions.h"
#include "context/module_state.h"
#include "context/report_line.h"
#include "pgwin.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace {

enum : long {
  kClassRawMaterials = 1805,
  kClassProducts = 1905,
};

// Scales the rate of each entry, records it and commits the configuration
// once, after all its entries. Each record shows the entry's own rate
// before scaling, 0 when it has none that can be read (the rate of the
// entry before it would be a wrong figure in the report).
void ScaleEntries(CzeScale& ctx, CzeProjectStreamsConfig& config, const char* kind,
                  ZeObjectKind objectKind, double factor) {
  CStrList names;
  config.GetEntries(names);
  for (int i = 0; i < names.GetLength(); ++i) {
    const CzeString name = names.GetTextAt(i, nullptr);
    const std::unique_ptr<CzeValueObject> entry(config.InstantiateEntry(name.Text()));
    if (!entry) continue;
    zescale::PlaceScope place(ctx);
    zescale::DecisionValue before;
    if (place) {
      place->kind = objectKind;
      place->area = {};
      place->component = {};
      place->made = name.Str();
      place->NameMade();
      before.Read(*entry, "Rate");
    }
    double rate = 0;
    if (entry->GetValue("Rate", rate, nullptr)) {
      const double scaled = ctx.ScaleEquation(rate, 1, 0, factor);
      entry->SetValue("Rate", scaled, nullptr, 0);
      if (place) {
        zescale::DecisionValue after;
        after.Read(*entry, "Rate");
        ZeDecision decision;
        decision.hasLaw = true;
        decision.lawValue = scaled;
        decision.hasExponent = true;
        decision.exponent = 1;
        zescale::Tell(ctx, zescale::ScaledOrUnchanged(before, after), "Rate", before, after,
                      decision);
      }
    } else {
      rate = 0;
    }
    char description[200] = "";
    entry->GetValue("Description", description);
    zescale::FormatLine(ctx, "\n%s|%s|Rate|%f", kind, description, rate);
    ctx.AddToReport(0);
  }
  config.Commit();
}

}  // namespace

void CzeScale::ScaleRawAndProd(double factor) {
  zescale::AdvanceProgress(1);
  status_write(zescale::ProgressNow(), 4, "Scaling up raw material and product streams");
  zescale::FormatLine(*this, "\n\nRaw materials\n");
  AddToReport(0);
  if (m_pProject == nullptr || !m_pProject->IsValid()) return;
  m_pProject->LoadUnits(1);

  const std::unique_ptr<CzeProjectStreamsConfig> raw(
      new (std::nothrow) CzeProjectStreamsConfig(*m_pProject, kClassRawMaterials, 0));
  if (!raw || !raw->IsValid()) return;
  ScaleEntries(*this, *raw, "Raw Material", ZeObjectKind::kRawMaterial, factor);

  status_write(zescale::ProgressNow(), 4, "Scaling up product streams");
  zescale::FormatLine(*this, "\n\nProducts\n");
  AddToReport(0);
  const std::unique_ptr<CzeProjectStreamsConfig> products(
      new (std::nothrow) CzeProjectStreamsConfig(*m_pProject, kClassProducts, 0));
  if (products && products->IsValid())
    ScaleEntries(*this, *products, "Product", ZeObjectKind::kProduct, factor);
}
