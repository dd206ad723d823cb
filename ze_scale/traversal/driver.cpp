// The two Scale entry points: the job's settings, the units of measure from
// "projinfo", the report header, and the loop over the project's areas with
// the progress accounting of the status window.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "context/decisions.h"
#include "context/module_state.h"
#include "context/report_line.h"
#include "keydata32.h"
#include "object_names.h"
#include "pgwin.h"
#include "rules/rules_cache.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace {

constexpr const char* kProjectInfoFile = "projinfo";
constexpr int kMaxAnalyzerEntries = 300;
// The areas share this many points of the progress value.
constexpr float kAreasBudget = 90.0f;

// The entries of the record in use: its count, held to 0 ... 300.
int EntriesInUse(const KORVAN_ANALYZER& areas) {
  return std::clamp(static_cast<int>(areas.nCount), 0, kMaxAnalyzerEntries);
}

// An entry's area name, bounded by its field even when the caller left it
// without a terminator.
std::string_view EntryName(const KORVAN_ANALYZER::Area& entry) {
  const char* end = std::find(entry.szName, entry.szName + sizeof entry.szName, '\0');
  return {entry.szName, static_cast<std::size_t>(end - entry.szName)};
}

double FactorOf(const KORVAN_ANALYZER::Area& entry) {
  return static_cast<double>(entry.nPercent) / 100.0;
}

// The factor the per-area header prints: a record has one factor for the
// whole job only when every entry in use gives the same percent. Then the
// header shows that factor as a job with one factor would; for a record
// whose entries differ, or that has none, it shows 0, since no single
// factor applies.
double HeaderFactor(const KORVAN_ANALYZER& areas) {
  const int count = EntriesInUse(areas);
  if (count == 0) return 0.0;
  for (int i = 1; i < count; ++i) {
    if (areas.aAreas[i].nPercent != areas.aAreas[0].nPercent) return 0.0;
  }
  return FactorOf(areas.aAreas[0]);
}

void StoreSettings(CzeScale& ctx, double cm, double mm, const CzeString& fromFrequency,
                   const CzeString& toFrequency, int report, const CStrList& voltages,
                   int electrical) {
  ctx.m_bReport = report;
  ctx.m_dCM = cm;
  ctx.m_dMM = mm;
  ctx.m_strFromFrequency = fromFrequency;
  ctx.m_strToFrequency = toFrequency;
  ctx.m_lstVoltages = voltages;
  ctx.m_bElectrical = electrical;
}

// The project's units of measure; "I-P" when the file does not give them.
void ReadUnitsOfMeasure(CzeScale& ctx) {
  if (!_ze_ld_31(kProjectInfoFile)) m_printf("File: %s cannot be opened", kProjectInfoFile);
  if (!_ze_ld_10(kProjectInfoFile, "Project Information", "Units of Measure", ctx.m_szUnits, "")) {
    text_copy(ctx.m_szUnits, "I-P");
  }
  _ze_ld_34(kProjectInfoFile);
}

// The current local time in the asctime layout ("Wed Jun 30 21:49:08 1993"
// and a newline), formatted here so that no year can overflow the text.
void TimeText(char* text, std::size_t size) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) local = std::tm{};
  std::snprintf(text, size, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[(local.tm_wday % 7 + 7) % 7],
                kMonths[(local.tm_mon % 12 + 12) % 12], local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, 1900 + local.tm_year);
}

// Steps shared by both entry points before the area loop: the first status
// text, the units of measure and the report header.
void OpenJob(CzeScale& ctx, double headerFactor) {
  status_write(3, 4, "Scaling up the project. Please wait ...");
  ReadUnitsOfMeasure(ctx);
  char time[64];
  TimeText(time, sizeof time);
  zescale::FormatLine(ctx,
                      "\n\nProject: %s\nTime: %s\n\nScale Factor: %f  Percent\nCM:%f\nMM:%f\n\n\n",
                      ctx.m_pszProjectName ? ctx.m_pszProjectName : "", time, headerFactor * 100.0,
                      ctx.m_dCM, ctx.m_dMM);
  ctx.AddToReport(0);
}

// The project's area names; none without a valid project.
CStrList AreaNames(CzeScale& ctx) {
  CStrList names;
  if (ctx.m_pProject && ctx.m_pProject->IsValid()) ctx.m_pProject->GetAreas(names, 1);
  g_fAreaStep = 0;
  if (names.GetLength() > 0) g_fAreaStep = kAreasBudget / static_cast<float>(names.GetLength());
  return names;
}

// Visits one area: status, record, the "AREA" rules and its components. A
// per-area job (perArea) prints the area's own factor in the record. Gives
// whether the area was valid, and so was scaled.
bool ScaleArea(CzeScale& ctx, const CzeString& name, double factor, bool perArea) {
  CzeProjectObject area(name.Text(), kClassArea, *ctx.m_pProject, 0);
  if (!area.IsValid()) return false;
  zescale::PlaceScope place(ctx);
  if (place) {
    place->kind = ZeObjectKind::kArea;
    place->area = area.ObjectName();
    place->name = area.ObjectName();
    place->component = {};
  }

  // An area's name begins with an eight-character prefix ("AREA    "),
  // which the status line leaves out.
  const std::string_view shown = zescale::Characters(area.ObjectName(), zescale::kAreaPrefixLength);
  zescale::FormatLine(ctx, "Scaling up project area: %.*s", static_cast<int>(shown.size()),
                      shown.data());
  status_write(zescale::ProgressNow(), 4, ctx.m_szLine);
  status_write(zescale::ProgressNow(), 3, "");

  if (perArea) {
    zescale::FormatLine(ctx, "\n\nArea|%s\n\nScale Factor: %f  Percent\n\n", area.ObjectName(),
                        factor * 100.0);
  } else {
    zescale::FormatLine(ctx, "\n\nArea|%s\n\n", area.ObjectName());
  }
  ctx.AddToReport(0);

  if (zescale::DiffersFromOne(factor)) {
    ctx.UpdateComponent("AREA", &area, factor);
    area.Commit();
  }
  ctx.ScaleAreaComponents(area, factor);
  return true;
}

// Progress within the areas' budget: the components of an area advance the
// value by their steps, which add up to the area's share. After the area
// the value is set to where the area's share ends, rather than advanced
// once more, so that rounding in the steps does not add up over thousands
// of components and the areas never take more than their 90 points.
void EndAreaProgress(float areaStart) {
  g_fProgress = std::min(areaStart + g_fAreaStep, zescale::kProgressCeiling);
}

// After the loop the value stands where the budget ends, also when areas
// were skipped (not valid, or without an entry in a per-area record), plus
// what the streams and rates scaled inside the loop added (`extra`).
void EndLoopProgress(float loopStart, float extra = 0) {
  g_fProgress =
      std::min(std::max(g_fProgress, loopStart + kAreasBudget + extra), zescale::kProgressCeiling);
}

// The project's streams, raw materials and products follow the factor.
// Gives how far they advanced the progress value.
float ScaleStreamsAndRates(CzeScale& ctx, double factor) {
  const float start = g_fProgress;
  ctx.ScaleStreams(factor);
  ctx.ScaleRawAndProd(factor);
  return g_fProgress - start;
}

}  // namespace

int CzeScale::Scale(double factor, double cm, double mm, CzeString fromFrequency,
                    CzeString toFrequency, int report, CStrList voltages, int electrical) {
  const zescale::KeptTemplates templates(KeptRules());
  StoreSettings(*this, cm, mm, fromFrequency, toFrequency, report, voltages, electrical);
  OpenJob(*this, factor);
  const CStrList names = AreaNames(*this);
  const float loopStart = g_fProgress;
  for (int i = 0; i < names.GetLength(); ++i) {
    const float areaStart = g_fProgress;
    if (ScaleArea(*this, names.GetTextAt(i, nullptr), factor, false)) EndAreaProgress(areaStart);
  }
  EndLoopProgress(loopStart);
  if (zescale::DiffersFromOne(factor)) ScaleStreamsAndRates(*this, factor);
  return 1;
}

int CzeScale::Scale(const KORVAN_ANALYZER& areas, double cm, double mm, CzeString fromFrequency,
                    CzeString toFrequency, int report, CStrList voltages, int electrical) {
  const zescale::KeptTemplates templates(KeptRules());
  StoreSettings(*this, cm, mm, fromFrequency, toFrequency, report, voltages, electrical);
  OpenJob(*this, HeaderFactor(areas));
  const CStrList names = AreaNames(*this);
  const float loopStart = g_fProgress;
  float streamsProgress = 0;
  for (int i = 0; i < names.GetLength(); ++i) {
    const CzeString name = names.GetTextAt(i, nullptr);
    double factor = 1.0;
    if (!GetScaleFactor(areas, name, factor)) continue;
    const float areaStart = g_fProgress;
    if (!ScaleArea(*this, name, factor, true)) continue;
    EndAreaProgress(areaStart);
    // Right after the area's components, with the area's factor: with
    // several such areas the factors apply one after the other.
    if (zescale::DiffersFromOne(factor)) streamsProgress += ScaleStreamsAndRates(*this, factor);
  }
  EndLoopProgress(loopStart, streamsProgress);
  return 1;
}

int CzeScale::GetScaleFactor(const KORVAN_ANALYZER& areas, const CzeString& name, double& factor) {
  const int count = EntriesInUse(areas);
  for (int i = 0; i < count; ++i) {
    if (name.Str() != EntryName(areas.aAreas[i])) continue;
    factor = FactorOf(areas.aAreas[i]);
    return 1;
  }
  return 0;
}
