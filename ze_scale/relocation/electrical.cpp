// The electrical conversions: supply voltages go to the standard voltages of
// the target location, motor powers to its customary unit (horsepower at
// 60 Hz, kilowatts at 50 Hz) and wire sizes to the other gauge system.
// They run for every object of the rules pass, whatever the factor.
#include "relocation/electrical.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "VLT1.h"
#include "context/decisions.h"
#include "context/report_line.h"
#include "measure32.h"
#include "textnum32.h"

namespace {

constexpr int kBulkItems = 3;

using Units = char[128];
// Wire-size texts as the gauge lookup reads and writes them.
using WireSize = char[256];

// The rated voltages of cables and bus ducts, by column: a value of one
// row becomes the value of the same column in the other row.
constexpr double kCableVoltages50Hz[] = {600, 3300, 11000};
constexpr double kCableVoltages60Hz[] = {600, 5000, 15000};
constexpr double kCableVoltageTolerance = 0.01;

// Tells the conversion of one attribute when it goes out of scope: the value
// as it was and as it is stored now (relocated, removed, or as it was).
class TellConversion {
 public:
  TellConversion(CzeScale& ctx, CzeValueObject* object, const char* name)
      : m_ctx(ctx), m_object(object), m_name(name) {
    // In place: most objects have none of the attributes converted here.
    if (zescale::Observed(ctx)) m_before.emplace().Read(*object, name);
  }
  ~TellConversion() {
    if (!m_before || !m_before->Value().present) return;
    zescale::DecisionValue after;
    after.Read(*m_object, m_name);
    if (!m_fromUnits.empty()) {
      if (m_before->Value().units.empty()) m_before->SetUnits(m_fromUnits);
      if (after.Value().present && after.Value().units.empty() && !m_toUnits.empty()) {
        after.SetUnits(m_toUnits);
      }
    }
    ZeDecisionStatus status = ZeDecisionStatus::kDeleted;
    if (after.Value().present) {
      status = zescale::ScaledOrUnchanged(*m_before, after) == ZeDecisionStatus::kUnchanged
                   ? ZeDecisionStatus::kUnchanged
                   : ZeDecisionStatus::kRelocated;
    }
    ZeDecision decision;
    decision.conversion = true;
    zescale::Tell(m_ctx, status, m_name, *m_before, after, decision);
  }
  TellConversion(const TellConversion&) = delete;
  TellConversion& operator=(const TellConversion&) = delete;
  // The units told of a value that has none of its own, as it was and as
  // it is now (the gauge systems of a wire size, a template's units).
  void SetUnits(std::string_view from, std::string_view to = {}) {
    m_fromUnits = from;
    m_toUnits = to;
  }
  // The object was seen to lack the attribute (only while an observer
  // listens): there is nothing to read again, nor to convert.
  bool SeenAbsent() const { return m_before && !m_before->Value().present; }

 private:
  CzeScale& m_ctx;
  CzeValueObject* m_object;
  const char* m_name;
  std::optional<zescale::DecisionValue> m_before;  // only while an observer listens
  std::string m_fromUnits, m_toUnits;
};

bool FrequenciesDiffer(const CzeScale& ctx) {
  return ctx.m_strFromFrequency.Str() != ctx.m_strToFrequency.Str();
}

// A voltage as the lookups compare it: in volts. One without units, or in
// a spelling of volts ("V", "VOLTS", "volt"), is compared as it is and
// keeps its own units; one in other units of voltage ("KV") is compared,
// recorded and stored in volts; one in units that do not convert into
// volts has no such value (false).
struct Voltage {
  double value = 0;  // as the attribute holds it
  Units units = "";
  double volts = 0;
  bool converted = false;  // held in units other than volts

  // The number and units the record shows: volts, once converted.
  double Shown() const { return converted ? volts : value; }
  // The units a new value is recorded and stored in: the attribute's own,
  // or "V" once converted.
  const char* OwnUnits() const { return converted ? "V" : units; }
};

bool ReadVoltage(CzeValueObject* object, const char* name, Voltage& voltage) {
  if (!object->GetValue(name, voltage.value, voltage.units)) return false;
  voltage.volts = voltage.value;
  return true;
}

bool InVolts(Voltage& voltage) {
  if (voltage.units[0] == '\0' || units_same(voltage.units, "V")) return true;
  char message[128] = "";
  if (!units_adjust(voltage.units, "V", &voltage.value, &voltage.volts, message, "", "b")) {
    return false;
  }
  voltage.converted = true;
  return true;
}

void RecordVoltage(CzeScale& ctx, const char* name, double old, double result, const char* units) {
  zescale::ComposedLine(ctx) << "||" << std::string_view(name) << "|" << zescale::Fixed(old) << "|"
                             << zescale::Fixed(result) << "|" << std::string_view(units) << "\n";
  ctx.AddToReport(0);
}

// A voltage in units that are not a voltage stays as it is; the record
// shows it unchanged.
void RecordUnchanged(CzeScale& ctx, const char* name, const Voltage& voltage) {
  RecordVoltage(ctx, name, voltage.value, voltage.value, voltage.units);
}

double StandardVoltage(const CzeScale& ctx, double volts) {
  double standard = 0;
  VLT_GetStdVoltage(ctx.m_strFromFrequency, volts, ctx.m_strToFrequency, &standard, "V",
                    ctx.m_lstVoltages);
  return standard;
}

// An installation bulk's voltage item: the standard voltage of the target
// location, also when the frequencies are equal, stored in volts (in the
// item's own spelling of them); an item without one is removed.
void ConvertVoltageItem(CzeScale& ctx, CzeValueObject* object, const char* name) {
  const TellConversion told(ctx, object, name);
  Voltage voltage;
  if (!ReadVoltage(object, name, voltage)) return;
  if (!InVolts(voltage)) return RecordUnchanged(ctx, name, voltage);
  const double standard = StandardVoltage(ctx, voltage.volts);
  RecordVoltage(ctx, name, voltage.Shown(), standard, voltage.OwnUnits());
  if (standard == 0) {
    object->DeleteSlots(name);
  } else {
    const char* units = voltage.OwnUnits();
    object->SetValue(name, standard, units[0] != '\0' ? units : "V", 0);
  }
}

// A motor power goes into the target location's unit, raised to its next
// standard rating. "HP" and "KW" are read as motor ratings; other units
// are passed as they are, however long. Nothing happens when the
// frequencies are equal, or for a target frequency that has no customary
// unit; a power whose units do not convert keeps its number and units.
void ConvertPower(CzeScale& ctx, CzeValueObject* object, const char* name, double value,
                  const char* units) {
  if (!FrequenciesDiffer(ctx)) return;
  const std::string& to = ctx.m_strToFrequency.Str();
  const char* target = to == "60" ? "HP" : to == "50" ? "KW" : nullptr;
  if (target == nullptr) return;
  const std::string_view given = units;
  const std::string source = given == "HP" || given == "KW" ? std::string(given) + "MOTOR" : units;
  const std::string targetName = std::string(target) + "MOTOR";
  double converted = value;
  char message[512] = "";
  if (!units_adjust(source.c_str(), targetName.c_str(), &value, &converted, message, "", "b")) {
    zescale::FormatLine(ctx, "||%s|%f %s|%f %s\n", name, value, units, value, units);
    ctx.AddToReport(0);
    return;
  }
  zescale::FormatLine(ctx, "||%s|%f %s|%f %s\n", name, value, units, converted, target);
  ctx.AddToReport(0);
  object->SetValue(name, converted, target, 0);
}

void ConvertPowerItem(CzeScale& ctx, CzeValueObject* object, const char* name) {
  const TellConversion told(ctx, object, name);
  double value = 0;
  Units units = "";
  if (object->GetValue(name, value, units)) ConvertPower(ctx, object, name, value, units);
}

// A wire or cable size into the other gauge system: from AWG to MM2WG for
// metric input units ("M"), the other way for any other. A size the
// lookup does not know is recorded and left as it is.
void ConvertWireSize(CzeScale& ctx, CzeValueObject* object, const char* name) {
  TellConversion told(ctx, object, name);
  WireSize size = "";
  WireSize converted = "";
  if (!object->GetValue(name, size)) return;
  const bool metric = ctx.m_strWireSizeUnits.Str() == "M";
  const int known = units_factor_ver2_lookup_WireSizes(metric ? "AWG" : "MM2WG",
                                                       metric ? "MM2WG" : "AWG", size, converted);
  zescale::FormatLine(ctx, "||%s|%s|%s\n", name, size, converted);
  ctx.AddToReport(0);
  // Storing the unknown text back could turn a number attribute into text.
  if (!known) return;
  object->SetValue(name, converted, 0);
  told.SetUnits(metric ? "AWG" : "MM2WG", metric ? "MM2WG" : "AWG");
}

void ConvertBulkItems(CzeScale& ctx, CzeValueObject* object) {
  for (int item = 1; item <= kBulkItems; ++item) {
    char name[512];
    std::snprintf(name, sizeof name, "CpVoltageItem%d", item);
    ConvertVoltageItem(ctx, object, name);
    std::snprintf(name, sizeof name, "CpRequiredPowerItem%d", item);
    ConvertPowerItem(ctx, object, name);
    std::snprintf(name, sizeof name, "CpWireSizeItem%d", item);
    ConvertWireSize(ctx, object, name);
  }
}

// A cable's or bus duct's rated voltage, by the fixed table: a value that
// matches no column keeps its value, and is still recorded and stored.
void ConvertCableVoltage(CzeScale& ctx, CzeValueObject* object) {
  const TellConversion told(ctx, object, "CpRatedVoltage");
  Voltage voltage;
  if (!ReadVoltage(object, "CpRatedVoltage", voltage)) return;
  if (!InVolts(voltage)) return RecordUnchanged(ctx, "CpRatedVoltage", voltage);
  const bool from50 = ctx.m_strFromFrequency.Str() == "50";
  const double* source = from50 ? kCableVoltages50Hz : kCableVoltages60Hz;
  const double* target = from50 ? kCableVoltages60Hz : kCableVoltages50Hz;
  double result = voltage.volts;
  for (std::size_t column = 0; column < std::size(kCableVoltages50Hz); ++column) {
    if (std::fabs(source[column] - voltage.volts) <= kCableVoltageTolerance) {
      result = target[column];
      break;
    }
  }
  RecordVoltage(ctx, "CpRatedVoltage", voltage.Shown(), result, voltage.OwnUnits());
  object->SetValue("CpRatedVoltage", result, voltage.OwnUnits(), 0);
}

// A breaker's rated voltage: the standard voltage of the target location,
// stored even when there is none (0).
void ConvertBreakerVoltage(CzeScale& ctx, CzeValueObject* object) {
  const TellConversion told(ctx, object, "CpRatedVoltage");
  Voltage voltage;
  if (!ReadVoltage(object, "CpRatedVoltage", voltage)) return;
  if (!InVolts(voltage)) return RecordUnchanged(ctx, "CpRatedVoltage", voltage);
  const double standard = StandardVoltage(ctx, voltage.volts);
  RecordVoltage(ctx, "CpRatedVoltage", voltage.Shown(), standard, voltage.OwnUnits());
  object->SetValue("CpRatedVoltage", standard, voltage.OwnUnits(), 0);
}

// A driver power without units is in the units its template gives it.
void ConvertDriverPower(CzeScale& ctx, CzeValueObject* object, const char* name) {
  TellConversion told(ctx, object, name);
  if (told.SeenAbsent()) return;  // most objects have no driver
  double value = 0;
  Units units = "";
  if (!object->GetValue(name, value, units)) return;
  if (units[0] == '\0') {
    CzeTemplate* found = nullptr;
    CzeString templateUnits;
    if (CzeTemplateList::GetATemplate(object, &found) && found != nullptr && found->IsValid() &&
        found->GetSlotAttribute(name, "Units", templateUnits)) {
      text_copy(units, templateUnits.Str());
      told.SetUnits(units);
    }
  }
  ConvertPower(ctx, object, name, value, units);
}

}  // namespace

namespace zescale {

void ConvertElectrical(CzeScale& ctx, const char* section, CzeValueObject* object,
                       const char* driverPower) {
  const bool electrical = ctx.m_bElectrical != 0;
  if (electrical && text_equal_nocase(section, "NB7")) ConvertBulkItems(ctx, object);
  if (FrequenciesDiffer(ctx)) {
    if (text_equal_nocase(section, "BELCELEC CABLE") ||
        text_equal_nocase(section, "BELSBUS DUCT")) {
      ConvertCableVoltage(ctx, object);
    } else if (text_equal_nocase(section, "BELSBREAKER")) {
      ConvertBreakerVoltage(ctx, object);
    }
  }
  if (electrical) {
    ConvertWireSize(ctx, object, "CpCableSize");
    ConvertWireSize(ctx, object, "CpControlCableSizeItem1");
  }
  ConvertDriverPower(ctx, object, driverPower);
}

}  // namespace zescale
