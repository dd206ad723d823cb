#include "cards.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "values.h"

namespace zecli {

namespace {

// The factor the module gives an area: the job's one factor, or the
// area's percent over 100 as the module computes it; none for an area the
// job does not visit.
std::optional<double> AreaFactor(const JobInputs& inputs, const std::string& name) {
  if (inputs.factor) return *inputs.factor;
  for (const auto& factor : inputs.areaFactors) {
    if (factor.name == name) return static_cast<double>(factor.percent) / 100.0;
  }
  return std::nullopt;
}

struct CardSlot {
  CzeProjectObject& object;
  const std::string& area;  // the area's name
  const std::string& attribute;
  bool areaCards;
  double factor;
  CzeSlot& slot;
};

// Gives true when the visitor stored the slot back into its object.
using SlotVisitor = std::function<bool(CardSlot&)>;

// Hands each named attribute of the object that holds a list to `visit`,
// and commits the object when one of them was stored.
void VisitObject(CzeProjectObject& object, const std::string& area,
                 const std::vector<std::string>& attributes, bool areaCards, double factor,
                 const SlotVisitor& visit) {
  bool stored = false;
  for (const auto& attribute : attributes) {
    CzeSlot slot;
    if (!object.GetValue(attribute.c_str(), slot) || !slot.IsList()) continue;
    CardSlot card{object, area, attribute, areaCards, factor, slot};
    if (visit(card)) stored = true;
  }
  if (stored) object.Commit();
}

// Every card slot of the job in project order: an area's own, then its
// components' in file order. Areas and components the model cannot open
// are passed over, as the module passes them over.
void ForEachCardSlot(CzeProject& project, const JobInputs& inputs, const SlotVisitor& visit) {
  if (inputs.cardAttributes.empty() && inputs.areaCardAttributes.empty()) return;
  CStrList names;
  project.GetAreas(names, 1);
  for (const auto& name : names.Items()) {
    const auto factor = AreaFactor(inputs, name);
    if (!factor || *factor == 1.0) continue;
    CzeProjectObject area(name.c_str(), kClassArea, project, 0);
    if (!area.IsValid()) continue;
    VisitObject(area, name, inputs.areaCardAttributes, true, *factor, visit);
    if (inputs.cardAttributes.empty()) continue;
    const std::unique_ptr<TList> relatives(area.GetRelatives(kRelativesComponents, 0));
    if (!relatives) continue;
    CzeObjectInfoNode node;
    for (int i = 0; i < relatives->GetCount(); ++i) {
      node.Load(relatives->GetAt(i));
      const std::unique_ptr<CzeProjectObject> component(node.Instantiate(area, 0));
      if (!component || !component->IsValid()) continue;
      VisitObject(*component, name, inputs.cardAttributes, false, *factor, visit);
    }
  }
}

// The heading of one list's cards in the scaling report, written through the
// context's report channel (nothing with the report switch off).
void WriteHeading(CzeScale& scale, const CardSlot& card) {
  if (card.areaCards) {
    std::snprintf(scale.m_szLine, sizeof scale.m_szLine, "\nCards|%s|%s\n", card.area.c_str(),
                  card.attribute.c_str());
  } else {
    std::snprintf(scale.m_szLine, sizeof scale.m_szLine, "\nCards|%s|%s|%s\n", card.area.c_str(),
                  card.object.ObjectName(), card.attribute.c_str());
  }
  scale.AddToReport(0);
}

// The module's decisions on the cards of one list: each field held at a
// card limit, told just before the card it belongs to, is made a row once
// that card's own decision names the card.
class HeldCardFields final : public IzeScaleObserver {
 public:
  HeldCardFields(const CardSlot& card, const ChangeSink& held)
      : m_card(card), m_held(held), m_cards(card.slot.List().Items()) {}

  void Decided(const ZeDecision& decision) override {
    if (decision.kind != ZeObjectKind::kCardList) return;
    if (decision.status == ZeDecisionStatus::kHeldMin ||
        decision.status == ZeDecisionStatus::kHeldMax) {
      ChangeRow& row = m_pending.emplace_back();
      row.status = decision.status == ZeDecisionStatus::kHeldMin ? ChangeStatus::HeldMin
                                                                 : ChangeStatus::HeldMax;
      row.attribute.assign(decision.attribute);
      if (decision.before.hasNumber) row.oldNumber = decision.before.number;
      if (decision.after.hasNumber) row.newNumber = decision.after.number;
      if (decision.hasLaw) row.lawValue = decision.lawValue;
      if (decision.hasLimit) row.limit = decision.limit;
      return;
    }
    if (m_pending.empty()) return;
    // The card's place: the first card of the list with its old line after
    // the card named last.
    const std::string_view old = decision.before.text;
    std::size_t at = m_next;
    while (at < m_cards.size() && m_cards[at] != old) ++at;
    if (at < m_cards.size()) m_next = at + 1;
    for (auto& row : m_pending) {
      row.area = m_card.area;
      row.object = m_card.areaCards ? m_card.area : m_card.object.ObjectName();
      row.attribute = m_card.attribute + " card " +
                      (at < m_cards.size() ? std::to_string(at + 1) : std::string("?")) + " " +
                      row.attribute;
      if (row.oldNumber) row.oldValue = ExactNumber(*row.oldNumber);
      if (row.newNumber) row.newValue = ExactNumber(*row.newNumber);
      row.note.assign(old.substr(0, old.find_last_not_of(' ') + 1));
      m_held(row);
    }
    m_pending.clear();
  }

 private:
  const CardSlot& m_card;
  const ChangeSink& m_held;
  std::vector<std::string> m_cards;  // the list's cards as they were
  std::size_t m_next = 0;
  std::vector<ChangeRow> m_pending;
};

// The context's observer for the life of the object.
class ObserverInPlace {
 public:
  ObserverInPlace(CzeScale& scale, IzeScaleObserver* observer)
      : m_scale(scale), m_previous(scale.m_pObserver) {
    scale.m_pObserver = observer;
  }
  ~ObserverInPlace() { m_scale.m_pObserver = m_previous; }
  ObserverInPlace(const ObserverInPlace&) = delete;
  ObserverInPlace& operator=(const ObserverInPlace&) = delete;

 private:
  CzeScale& m_scale;
  IzeScaleObserver* m_previous;
};

}  // namespace

CardOutcome ScaleProjectCards(CzeScale& scale, CzeProject& project, const JobInputs& inputs,
                              const ChangeSink& held) {
  CardOutcome outcome;
  ForEachCardSlot(project, inputs, [&](CardSlot& card) {
    WriteHeading(scale, card);
    HeldCardFields fields(card, held);
    const ObserverInPlace observer(scale, held ? &fields : nullptr);
    if (card.areaCards) {
      scale.ScaleAreaCards(card.slot, card.factor);
    } else {
      scale.ScaleCards(card.slot, card.factor);
    }
    ++outcome.lists;
    outcome.cards += card.slot.List().GetLength();
    return card.object.SetValue(card.attribute.c_str(), card.slot, 0) != 0;
  });
  return outcome;
}

void NoteCardAttributes(JobInputs& inputs) {
  if (inputs.cardAttributes.empty() && inputs.areaCardAttributes.empty()) return;
  if (inputs.factor && *inputs.factor == 1.0) {
    inputs.warnings.push_back(
        {"factor", "1", "a relocation (factor 1) leaves cards alone", FaultForm::kText, {}, false});
    return;
  }
  std::set<std::string> found[2];  // component names, area names
  ForEachCardSlot(*inputs.project, inputs, [&found](CardSlot& card) {
    found[card.areaCards ? 1 : 0].insert(card.attribute);
    return false;
  });
  const auto note = [&inputs](const char* field, const std::vector<std::string>& names,
                              const std::set<std::string>& held, const char* objects) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (held.count(names[i])) continue;
      inputs.warnings.push_back(
          {std::string(field) + "[" + std::to_string(i) + "]",
           names[i],
           std::string("no ") + objects + " that the job scales holds a list of that name",
           FaultForm::kValue,
           {},
           false});
    }
  };
  note("cards", inputs.cardAttributes, found[0], "component");
  note("areaCards", inputs.areaCardAttributes, found[1], "area");
}

}  // namespace zecli
