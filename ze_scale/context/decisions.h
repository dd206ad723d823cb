// Telling the host's observer what the module decided on a value. Nothing
// here is made or read unless an observer is set: a context without one
// passes every check below with one test of a pointer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ze_scale.h"

namespace zescale {

inline bool Observed(const CzeScale& ctx) { return ctx.m_pObserver != nullptr; }

// The object whose values the module decides at the moment, as decisions
// name it. Its names are views: of objects' names, which stay where they are
// while the project is open, or of a name made for a place (a bulk's, a
// stream's), kept by the place that made it while the places within it
// live. A place is copied for every object and bulk the pass opens.
struct Place {
  ZeObjectKind kind = ZeObjectKind::kComponent;
  std::string_view area;
  std::string_view component;
  std::string_view name;
  std::string made;  // the room of a name made here; not copied
  // Makes `made` the name.
  void NameMade() { name = made; }
};

// Puts a place in force on this thread while it lives (the one before comes
// back after), only while the context has an observer. A new place starts
// as a copy of the one in force, so that it keeps its area.
class PlaceScope {
 public:
  explicit PlaceScope(const CzeScale& ctx) {
    if (Observed(ctx)) Enter();
  }
  ~PlaceScope() {
    if (m_place) Leave();
  }
  PlaceScope(const PlaceScope&) = delete;
  PlaceScope& operator=(const PlaceScope&) = delete;

  explicit operator bool() const { return m_place.has_value(); }
  Place* operator->() { return &*m_place; }

 private:
  void Enter();
  void Leave();

  std::optional<Place> m_place;
  Place* m_previous = nullptr;
};

// A value as a decision shows it, with the room its views point into.
class DecisionValue {
 public:
  // The attribute as the object holds it now: its number and units, or its
  // text (and the number its first line reads as); its currency facet.
  // Absent when the object has no such attribute.
  void Read(const CzeValueObject& object, const char* name);
  // No value (absent), its room kept for the next.
  void Clear();
  void SetNumber(double number, std::string_view units);
  void SetText(std::string_view text);
  void SetCurrency(std::string_view currency);
  // The units of a value that has none of its own: those its template gives
  // it.
  void SetUnits(std::string_view units);
  const ZeDecisionValue& Value() const { return m_value; }

 private:
  ZeDecisionValue m_value;
  std::string m_text, m_units, m_currency;
};

// A new value read as DecisionValue::Read reads it: what a pass keeps of a
// value before it changes it, made only while an observer listens.
std::unique_ptr<DecisionValue> ReadDecisionValue(const CzeValueObject& object, const char* name);

// A value stored without units is in its template's units: `after`, and
// `before` when it had none either, are given them.
void TemplateUnits(CzeScale& ctx, CzeValueObject& object, const char* name, DecisionValue& before,
                   DecisionValue& after);

// Hands the decision to the observer, named by the place in force (its
// area, kind, component and name); nothing without an observer.
void Tell(const CzeScale& ctx, ZeDecision& decision);

// The same, with the values given.
void Tell(const CzeScale& ctx, ZeDecisionStatus status, std::string_view attribute,
          const DecisionValue& before, const DecisionValue& after, ZeDecision decision = {});

// Records the currency of a cost: "CpMaterialCurrencyUnit" takes the text
// `currency`, and the cost attribute `costKey` takes it as its currency
// facet. The currency unit's text is told as added (the object had none),
// relocated (it had another) or unchanged; the cost's facet is told with
// the cost's own decision.
// `currencyUnit` spells "CpMaterialCurrencyUnit" (PassNames).
void RecordCostCurrency(const CzeScale& ctx, CzeValueObject& object, const char* currency,
                        const char* costKey, const char* currencyUnit = "CpMaterialCurrencyUnit");

// Scaled or unchanged, as the values before and after compare.
ZeDecisionStatus ScaledOrUnchanged(const DecisionValue& before, const DecisionValue& after);

}  // namespace zescale
