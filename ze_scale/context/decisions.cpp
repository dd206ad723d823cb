#include "context/decisions.h"

#include <cmath>
#include <utility>

#include "rules/rules_cache.h"
#include "textnum32.h"

namespace zescale {

namespace {

// The place in force on the scaling thread; null outside every scope.
thread_local Place* t_place = nullptr;

}  // namespace

void PlaceScope::Enter() {
  m_previous = t_place;
  m_place.emplace();
  if (m_previous) {
    // The views only: the room of a name made before stays with the place
    // that made it, which outlives this one.
    m_place->kind = m_previous->kind;
    m_place->area = m_previous->area;
    m_place->component = m_previous->component;
    m_place->name = m_previous->name;
  }
  t_place = &*m_place;
}

void PlaceScope::Leave() { t_place = m_previous; }

void DecisionValue::Clear() {
  m_value = ZeDecisionValue();
  m_text.clear();
  m_units.clear();
  m_currency.clear();
}

void DecisionValue::Read(const CzeValueObject& object, const char* name) {
  Clear();
  // The attribute is found once for its number, its text and its currency.
  CzeValueObject::AttributeReading reading;
  if (!object.ReadAttribute(name, reading)) return;
  if (reading.hasNumber) {
    // The units as a buffer of GetNumber's holds them.
    std::string_view units = reading.units;
    char held[128];
    if (units.size() >= sizeof held || units.find('\0') != units.npos) {
      text_copy(held, units);
      units = held;
    }
    SetNumber(reading.number, units);
  } else {
    m_value.present = true;
    m_text = std::move(reading.text);
    m_value.text = m_text;
    // A number text, as a relocated value is written, with its currency on
    // a second line on some objects.
    const std::string first = m_text.substr(0, m_text.find('\n'));
    double number = 0;
    if (convert_todouble(first.c_str(), &number) == 0) {
      m_value.hasNumber = true;
      m_value.number = number;
    }
  }
  SetCurrency(reading.currency);
}

std::unique_ptr<DecisionValue> ReadDecisionValue(const CzeValueObject& object, const char* name) {
  auto value = std::make_unique<DecisionValue>();
  value->Read(object, name);
  return value;
}

void DecisionValue::SetNumber(double number, std::string_view units) {
  m_value.present = true;
  m_value.hasNumber = true;
  m_value.number = number;
  m_units.assign(units);
  m_value.units = m_units;
}

void DecisionValue::SetText(std::string_view text) {
  m_value.present = true;
  m_text.assign(text);
  m_value.text = m_text;
}

void DecisionValue::SetUnits(std::string_view units) {
  m_units.assign(units);
  m_value.units = m_units;
}

void TemplateUnits(CzeScale& ctx, CzeValueObject& object, const char* name, DecisionValue& before,
                   DecisionValue& after) {
  if (!after.Value().present || !after.Value().units.empty()) return;
  const CzeString units = AskTemplate(ctx, &object, name).units;
  if (units.IsEmpty()) return;
  after.SetUnits(units.Str());
  if (before.Value().present && before.Value().units.empty()) before.SetUnits(units.Str());
}

void DecisionValue::SetCurrency(std::string_view currency) {
  m_currency.assign(currency);
  m_value.currency = m_currency;
}

void Tell(const CzeScale& ctx, ZeDecision& decision) {
  if (!Observed(ctx)) return;
  if (const Place* place = t_place) {
    decision.kind = place->kind;
    decision.area = place->area;
    decision.component = place->component;
    decision.name = place->name;
  }
  ctx.m_pObserver->Decided(decision);
}

void Tell(const CzeScale& ctx, ZeDecisionStatus status, std::string_view attribute,
          const DecisionValue& before, const DecisionValue& after, ZeDecision decision) {
  if (!Observed(ctx)) return;
  decision.status = status;
  decision.attribute = attribute;
  decision.before = before.Value();
  decision.after = after.Value();
  Tell(ctx, decision);
}

void RecordCostCurrency(const CzeScale& ctx, CzeValueObject& object, const char* currency,
                        const char* costKey, const char* currencyUnit) {
  if (!Observed(ctx)) {
    object.SetCurrencyOf(costKey, currencyUnit, currency);
    return;
  }
  DecisionValue before;
  before.Read(object, currencyUnit);
  const bool stored = object.SetCurrencyOf(costKey, currencyUnit, currency) != 0;
  DecisionValue after;
  // A text on one line that is no number, written where no number was,
  // is held as that text alone (no units, no currency of its own): it need
  // not be read back. Anything else is read as it is now.
  const std::string_view text(currency ? currency : "");
  double number = 0;
  if (stored && !before.Value().hasNumber && text.find('\n') == text.npos &&
      convert_todouble(currency ? currency : "", &number) != 0) {
    after.SetText(text);
  } else {
    after.Read(object, currencyUnit);
  }
  ZeDecision decision;
  ZeDecisionStatus status = ScaledOrUnchanged(before, after);
  if (status != ZeDecisionStatus::kUnchanged) {
    status =
        before.Value().present ? ZeDecisionStatus::kRelocated : ZeDecisionStatus::kDefaultAdded;
    decision.note = "the currency of the object's costs";
  }
  Tell(ctx, status, currencyUnit, before, after, decision);
}

ZeDecisionStatus ScaledOrUnchanged(const DecisionValue& before, const DecisionValue& after) {
  const ZeDecisionValue& a = before.Value();
  const ZeDecisionValue& b = after.Value();
  const bool same =
      a.present == b.present && a.hasNumber == b.hasNumber &&
      (!a.hasNumber || a.number == b.number || (std::isnan(a.number) && std::isnan(b.number))) &&
      a.text == b.text && a.units == b.units;
  return same ? ZeDecisionStatus::kUnchanged : ZeDecisionStatus::kScaled;
}

}  // namespace zescale
