// Standard pipe sizes: the tables, the lookup and the two rule words.
#include "rules/pipe_sizes.h"

#include <memory>

#include "context/decisions.h"
#include "context/module_state.h"
#include "context/report_line.h"
#include "textnum32.h"

// clang-format off
const double g_adPipeSizesInch[] = {
    0.5, 0.75, 1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 8, 10, 12, 14, 16, 18, 20, 24, 30, 36, 42,
    48, 54, 60, 72, 76, 80, 84, 86, 90, 94, 98, 102, 106, 110, 114, kPipeTableEnd};
const double g_adPipeSizesMM[] = {
    15, 20, 25, 32, 40, 50, 65, 80, 90, 100, 125, 150, 200, 250, 300, 350, 400, 450, 500, 600,
    750, 900, 1050, 1200, 1350, 1500, 1800, 1900, 2000, 2100, 2200, 2300, 2400, 2500, 2600, 2800,
    2900, 3000, kPipeTableEnd};
const double g_adDIPipeSizesInchStd1[] = {
    3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 24, 30, 36, 42, 48, 54, 60, 64, kPipeTableEnd};
const double g_adDIPipeSizesInchStd2[] = {
    3, 4, 6, 8, 10, 12, 14, 16, 18, 20, 24, 28, 32, 36, 40, 48, 56, 60, 64, kPipeTableEnd};
const double g_adDIPipeSizesMMStd1[] = {
    80, 100, 150, 200, 250, 300, 350, 400, 450, 500, 600, 750, 900, 1050, 1200, 1350, 1500, 1600,
    kPipeTableEnd};
const double g_adDIPipeSizesMMStd2[] = {
    80, 100, 150, 200, 250, 300, 350, 400, 450, 500, 600, 700, 800, 900, 1000, 1200, 1400, 1500,
    1600, kPipeTableEnd};
// clang-format on

void CzeScale::FindInTable(const double* table, double* value) {
  if (table == nullptr || value == nullptr) return;
  // The first entry not below *value is the nearest size upward because the tables ascend: 110 in
  // the MM table becomes 125, and an exact 100 stays 100. A value above the last size reaches the
  // end marker and is left as it is.
  for (const double* size = table; *size != kPipeTableEnd; ++size) {
    if (*size >= *value) {
      *value = *size;
      return;
    }
  }
}

namespace zescale {

namespace {

// The buried configuration changes type where the diameter crosses 14, in
// the attribute's own units.
constexpr double kBuriedTypeBoundary = 14;

// Needs both a known units text and standard 1 or 2; anything else gives null, which the caller
// takes as no rounding. The standards part in the larger sizes: 26 inches goes up to 30 under
// standard 1 but to 28 under standard 2.
const double* DIPipeTable() {
  const bool inch = text_equal_nocase(g_szPipeDiameterUnits, "INCH");
  const bool mm = text_equal_nocase(g_szPipeDiameterUnits, "MM");
  if (g_nPipeStandard == 1) {
    if (inch) return g_adDIPipeSizesInchStd1;
    if (mm) return g_adDIPipeSizesMMStd1;
  } else if (g_nPipeStandard == 2) {
    if (inch) return g_adDIPipeSizesInchStd2;
    if (mm) return g_adDIPipeSizesMMStd2;
  }
  return nullptr;
}

void SwitchBuriedConfiguration(CzeScale& ctx, CzeValueObject* object, double original,
                               double value) {
  char type[128] = "";
  if (object == nullptr || !object->GetValue("CpBuriedConfiguration", type)) return;
  const char* switched = nullptr;
  // Both the original and the new diameter are tested, so a type that already disagreed with its
  // diameter stays: TYPE 1 is not touched by a change from 16 to 20. Exactly 14 belongs to the
  // upper side.
  if (text_equal_nocase(type, "TYPE 1") && original < kBuriedTypeBoundary &&
      value >= kBuriedTypeBoundary) {
    switched = "TYPE 2";
  } else if (text_equal_nocase(type, "TYPE 2") && original >= kBuriedTypeBoundary &&
             value < kBuriedTypeBoundary) {
    switched = "TYPE 1";
  }
  if (switched == nullptr) return;
  // The old value must be read before SetValue replaces it, and only an observer needs it, so a
  // null pointer below means there is nobody to tell.
  std::unique_ptr<DecisionValue> before;
  if (Observed(ctx)) before = ReadDecisionValue(*object, "CpBuriedConfiguration");
  object->SetValue("CpBuriedConfiguration", switched, 0);
  if (!before) return;
  DecisionValue after;
  after.Read(*object, "CpBuriedConfiguration");
  ZeDecision decision;
  decision.note = "the scaled diameter crossed 14";
  Tell(ctx, ScaledOrUnchanged(*before, after), "CpBuriedConfiguration", *before, after, decision);
}

}  // namespace

void ApplyPipeDiameterRule(CzeScale& ctx, double* value) {
  const double* table = nullptr;
  if (text_equal_nocase(g_szPipeDiameterUnits, "INCH")) {
    table = g_adPipeSizesInch;
  } else if (text_equal_nocase(g_szPipeDiameterUnits, "MM")) {
    table = g_adPipeSizesMM;
  } else {
    // Any other units text falls back to the project's units, so this rule has a table in every
    // case.
    table = zescale::UnitsAreIP(ctx) ? g_adPipeSizesInch : g_adPipeSizesMM;
  }
  ctx.FindInTable(table, value);
}

void ApplyDIPipeDiameterRule(CzeScale& ctx, CzeValueObject* object, double original,
                             double* value) {
  if (const double* table = DIPipeTable()) ctx.FindInTable(table, value);
  // The switch goes by the rounded diameter: in inches, 12 scaled to 12.5 becomes 14 and turns
  // TYPE 1 into TYPE 2. Without a table it still runs, on the unrounded value.
  SwitchBuriedConfiguration(ctx, object, original, *value);
}

}  // namespace zescale
