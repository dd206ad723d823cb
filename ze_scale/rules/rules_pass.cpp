// The attribute rules pass: applies one section of the rules file to one
// object, scaling its quoted cost and every attribute the section names.
#include <cmath>
#include <cstring>
#include <string_view>

#include "context/decisions.h"
#include "context/report_line.h"
#include "key_class.h"
#include "measure32.h"
#include "relocation/electrical.h"
#include "rules/limits.h"
#include "rules/pipe_sizes.h"
#include "rules/rules_cache.h"
#include "rules/scaling_law.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace {

constexpr double kQuotedCostExponent = 0.5504;
constexpr int kFigures = 3;
constexpr double kWholeNumberThreshold = 0.3;

using Units = char[128];

using zescale::AskTemplate;
using zescale::TemplateInfo;

// A scaled value that is not finite (the law overflowed) cannot be stored:
// the value is kept, the record shows it, and the error report says so.
void KeepOverflow(CzeScale& ctx, CzeValueObject* object, const char* attribute, double kept,
                  double* scaled) {
  if (std::isfinite(*scaled)) return;
  zescale::ComposedLine(ctx) << "\n"
                             << std::string_view(object->ObjectName()) << " "
                             << std::string_view(attribute)
                             << " scaled value overflows. Original value "
                             << zescale::FixedTwo(kept) << " is retained.\n";
  ctx.AddToReport(1);
  *scaled = kept;
}

// What the range check and the overflow made of the law's value.
ZeDecisionStatus Outcome(const zescale::RangeCheck& range, bool overflow) {
  if (overflow) return ZeDecisionStatus::kKept;
  if (range.held) return range.maximum ? ZeDecisionStatus::kHeldMax : ZeDecisionStatus::kHeldMin;
  return ZeDecisionStatus::kScaled;
}

// The values a decision of this pass is told with, kept on the scaling
// thread from one decision to the next so that their texts keep their room;
// taken only while an observer listens, once for an object's rules (each
// reach of a thread_local with a constructor costs a few calls). The quoted
// cost and each key take them in turn, never one within another.
struct ToldValues {
  zescale::DecisionValue before, after;
};

ToldValues& Told() {
  thread_local ToldValues values;
  return values;
}

// Tells a scaled value: the law's value, the limit it crossed, the rule's
// exponent; the value as it is stored now, and its currency facet.
void TellScaled(CzeScale& ctx, CzeValueObject* object, const char* key, ToldValues& told,
                ZeDecisionStatus status, double law, const zescale::RangeCheck& range,
                double exponent, bool cost, bool stored, double scaled, const char* units) {
  zescale::DecisionValue& before = told.before;
  zescale::DecisionValue& after = told.after;
  after.Clear();
  if (stored) {
    // As SetValue stored it: the number in these units (none given keeps
    // the units the attribute has, which are these), the facet as it is.
    after.SetNumber(scaled, units);
    if (cost || !before.Value().currency.empty()) after.SetCurrency(object->GetCurrency(key));
  } else {
    after.Read(*object, key);
  }
  zescale::TemplateUnits(ctx, *object, key, before, after);
  if (status == ZeDecisionStatus::kScaled) status = zescale::ScaledOrUnchanged(before, after);
  ZeDecision decision;
  decision.hasLaw = true;
  decision.lawValue = law;
  decision.hasLimit = range.crossed;
  decision.limit = range.limit;
  decision.hasExponent = true;
  decision.exponent = exponent;
  decision.cost = cost;
  zescale::Tell(ctx, status, key, before, after, decision);
}

// `told` is null while no observer listens.
void ScaleQuotedCost(CzeScale& ctx, const char* section, CzeValueObject* object, double factor,
                     ToldValues* told) {
  if (text_equal_nocase(section, "_Nozzles")) return;
  double original = 0;
  Units units = "";
  if (!object->GetValue("CpQuotedCost", original, units)) return;
  if (told) told->before.Read(*object, "CpQuotedCost");
  double scaled = ctx.ScaleEquation(original, kQuotedCostExponent, kFigures, factor);
  const double law = scaled;
  const TemplateInfo limits = AskTemplate(ctx, object, "CpQuotedCost");
  const zescale::RangeCheck range = zescale::CheckRange(limits.limits, original, &scaled);
  if (range.crossed) {
    zescale::ComposedLine(ctx) << "\n"
                               << std::string_view(object->ObjectName())
                               << " Quoted cost/item scaled value is beyond limit. Original "
                                  "value is "
                               << zescale::FixedTwo(original) << " retained.\n";
    ctx.AddToReport(1);
  }
  const bool overflow = !std::isfinite(scaled);
  KeepOverflow(ctx, object, "Quoted cost/item", original, &scaled);
  zescale::ComposedLine(ctx) << "||Quoted cost/item|" << zescale::Fixed(original) << "|"
                             << zescale::Fixed(scaled) << "|" << std::string_view(units) << "\n";
  ctx.AddToReport(0);
  const bool stored = object->SetValue("CpQuotedCost", scaled, units, 0) != 0;
  zescale::RecordCostCurrency(ctx, *object, units, "CpQuotedCost");
  if (told) {
    TellScaled(ctx, object, "CpQuotedCost", *told, Outcome(range, overflow), law, range,
               kQuotedCostExponent, true, stored, scaled, units);
  }
}

// The value a key starts from: the attribute's number and units, or the
// template's default and units for an attribute the object lacks.
struct Original {
  double value = 0;
  Units units = "";
  bool fromDefault = false;
  bool fromNumber = false;  // the attribute holds the number itself
};

bool ReadOriginal(CzeValueObject* object, const char* key, const TemplateInfo& info,
                  Original& original) {
  // The attribute's text form is a list text: the number, then its units.
  char item[128];
  const int head = object->GetNumberHead(key, &original.value, item, sizeof item, original.units,
                                         sizeof original.units);
  if (head == 2) {  // the number itself
    original.fromNumber = true;
    return true;
  }
  if (head == 1) {
    if (item[0] == '\0' || text_equal_nocase(item, " ")) return false;
    return convert_todouble(item, &original.value) == 0;
  }
  if (!info.hasDefault) return false;
  original.value = info.defaultValue;
  original.fromDefault = true;
  if (!info.units.IsEmpty()) text_copy(original.units, info.units.Str());
  return true;
}

// Equal to three decimals: the thousandfolds truncated toward zero. The
// truncation is made on doubles, which gives what 32-bit integers give
// within their range and cannot overflow beyond it.
bool SameToThreeDecimals(double a, double b) {
  return std::trunc(a * 1000) == std::trunc(b * 1000);
}

// A whole number, rounding up from a fractional part of 0.3.
double WholeNumberFromPointThree(double value) {
  double whole = 0;
  const double fraction = std::modf(value, &whole);
  return fraction >= kWholeNumberThreshold ? whole + 1 : whole;
}

// Moves the scaled value into the template's units. A value is relabelled
// only where the conversion succeeded: where the template has no units or
// the two units cannot be converted into each other, relabelling would
// store the number under units it is not in, so the value keeps the
// attribute's units. An attribute without units takes the template's.
// *rangeOriginal follows the scaled value into the template's units, so
// that the range check compares, and falls back to, a value in the same
// units as the one it checks.
void ConvertToTemplateUnits(const TemplateInfo& info, Units& units, double* scaled,
                            double* rangeOriginal) {
  if (info.units.IsEmpty()) return;
  if (units[0] == '\0') {
    text_copy(units, info.units.Str());
    return;
  }
  // Spelt as the template spells them: nothing to convert, nothing to
  // relabel (units_adjust would give the numbers back as they are).
  if (std::strcmp(units, info.units.Text()) == 0) return;
  char message[128] = "";
  double converted = *scaled;
  if (!units_adjust(units, info.units.Text(), scaled, &converted, message, "", "b")) return;
  double original = *rangeOriginal;
  if (units_adjust(units, info.units.Text(), rangeOriginal, &original, message, "", "b")) {
    *rangeOriginal = original;
  }
  *scaled = converted;
  text_copy(units, info.units.Str());
}

// `templ` is the object's template when `kept` keeps template slots, else
// null; `toldValues` is null while no observer listens; `currencyUnit`
// spells the currency unit's name as the pass asks for it (PassNames).
void ScaleKey(CzeScale& ctx, const zescale::KeyRule& rule, CzeValueObject* object, double factor,
              zescale::RulesCache* kept, const void* templ, ToldValues* toldValues,
              const char* currencyUnit) {
  // The attribute is asked for by the project's spelling of the key where
  // the cache keeps it: the same text, found by its address.
  const char* const key = kept ? kept->AttributeName(rule, *object) : rule.key.c_str();
  const bool observed = toldValues != nullptr;
  zescale::DecisionValue* const told = observed ? &toldValues->before : nullptr;
  zescale::DecisionValue* before = nullptr;
  if (rule.remove) {
    if (told) {
      before = told;
      before->Read(*object, key);
    }
    zescale::ComposedLine(ctx) << "||" << std::string_view(key) << "||deleted\n";
    ctx.AddToReport(0);
    object->DeleteAttribute(key);
    if (before && before->Value().present) {
      zescale::Tell(ctx, ZeDecisionStatus::kDeleted, key, *before, zescale::DecisionValue());
    }
    return;
  }
  TemplateInfo asked;
  const TemplateInfo& info =
      templ ? kept->Template(ctx, object, templ, rule) : (asked = AskTemplate(ctx, object, key));
  Original original;
  if (!ReadOriginal(object, key, info, original)) {
    // A value that is not a number is passed over as it is.
    if (observed) {
      before = told;
      before->Read(*object, key);
      if (before->Value().present) {
        zescale::Tell(ctx, ZeDecisionStatus::kUnchanged, key, *before, *before);
      }
    }
    return;
  }
  // The value as it was, before its currency is recorded below.
  if (observed) {
    before = told;
    if (original.fromDefault) {
      before->Clear();
    } else if (original.fromNumber) {
      before->Clear();
      before->SetNumber(original.value, original.units);
      before->SetCurrency(object->GetCurrency(key));
    } else {
      before->Read(*object, key);
    }
  }

  double base = original.value;
  switch (rule.group) {
    case zescale::KeyClass::kCost:
      // Costs are marked with their currency before the law, also when the
      // write is passed over below.
      zescale::RecordCostCurrency(ctx, *object, original.units, key, currencyUnit);
      break;
    case zescale::KeyClass::kLabour:
      base = original.value * ctx.m_dMM;
      break;
    case zescale::KeyClass::kOther:
      break;
  }
  double scaled = zescale::ScaleByPower(base, rule.Power(factor), kFigures);
  // An attribute the object lacks is not created when scaling leaves its
  // default unchanged.
  if (original.fromDefault && SameToThreeDecimals(scaled, info.defaultValue)) return;

  double rangeOriginal = original.value;
  switch (rule.word) {
    case zescale::RuleWord::kWholeFromPointThree:
      scaled = WholeNumberFromPointThree(scaled);
      break;
    case zescale::RuleWord::kPipeDiameter:
      zescale::ApplyPipeDiameterRule(ctx, &scaled);
      break;
    case zescale::RuleWord::kDIPipeDiameter:
      zescale::ApplyDIPipeDiameterRule(ctx, object, original.value, &scaled);
      break;
    case zescale::RuleWord::kNone:
      ConvertToTemplateUnits(info, original.units, &scaled, &rangeOriginal);
      break;
  }

  const double law = scaled;
  const zescale::RangeCheck range = zescale::CheckRange(info.limits, rangeOriginal, &scaled);
  if (range.crossed) {
    zescale::ComposedLine(ctx) << "\n"
                               << std::string_view(object->ObjectName()) << " "
                               << std::string_view(info.displayName.Text())
                               << " scaled value is beyond limit. Original value "
                               << zescale::FixedTwo(original.value) << " is retained.\n";
    ctx.AddToReport(1);
  }
  // The value kept is the original in the units it is stored in now.
  const bool overflow = !std::isfinite(scaled);
  KeepOverflow(ctx, object, key, rangeOriginal, &scaled);
  zescale::FormatValueLine(ctx, rule.key, original.value, scaled, original.units);
  ctx.AddToReport(0);
  const bool stored = object->SetValue(key, scaled, original.units, 0) != 0;
  if (before) {
    const ZeDecisionStatus status =
        original.fromDefault ? ZeDecisionStatus::kDefaultAdded : Outcome(range, overflow);
    TellScaled(ctx, object, key, *toldValues, status, law, range, rule.exponent,
               rule.group == zescale::KeyClass::kCost, stored, scaled, original.units);
  }
}

}  // namespace

int CzeScale::UpdateComponent(const char* section, CzeValueObject* object, double factor) {
  if (section == nullptr || object == nullptr) return 0;
  zescale::RulesCache* kept = KeptRules();
  const zescale::PassNames names = kept ? kept->Names(*object) : zescale::PassNames();
  zescale::ConvertElectrical(*this, section, object, names.driverPower);
  if (!zescale::DiffersFromOne(factor)) return UpdateComponentForReloc(section, object);

  ToldValues* const told = zescale::Observed(*this) ? &Told() : nullptr;
  ScaleQuotedCost(*this, section, object, factor, told);
  zescale::SectionRules read;
  const zescale::SectionRules& rules =
      kept ? kept->Section(*this, section) : (read = zescale::ReadSectionRules(*this, section));
  if (!rules.found) return 0;
  // The template is found once for all the keys.
  const void* templ = kept && kept->TemplatesKept() && !rules.keys.empty()
                          ? zescale::TemplateOf(*this, *object).Identity()
                          : nullptr;
  for (const zescale::KeyRule& rule : rules.keys) {
    ScaleKey(*this, rule, object, factor, kept, templ, told, names.currencyUnit);
  }
  return 1;
}
