// Cards for the tests: texts with numbers placed in given columns, and a
// scaling job whose components and area hold them in list attributes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/scale_job.h"

namespace zetest {

// A card beginning with `start`, with each text placed from its column
// (counted from 1) on, blanks between.
inline std::string Card(std::string start, const std::vector<std::pair<int, std::string>>& fields) {
  for (const auto& [column, text] : fields) {
    const auto at = static_cast<std::size_t>(column - 1);
    if (start.size() < at + text.size()) start.resize(at + text.size(), ' ');
    start.replace(at, text.size(), text);
  }
  return start;
}

// A card as the card rule gives it back: extended with blanks to 79.
inline std::string Padded(std::string card) {
  if (card.size() < 79) card.resize(79, ' ');
  return card;
}

// The report record of one card.
inline std::string CardRecord(const std::string& oldCard, const std::string& newCard) {
  return "\nXXXXXXXXLine Old=" + oldCard + "\nXXXXXXXXLine New=" + newCard + "\n";
}

inline std::string JsonList(const std::vector<std::string>& cards) {
  std::string json = "[";
  for (std::size_t i = 0; i < cards.size(); ++i) {
    json += (i ? ", \"" : "\"") + cards[i] + "\"";
  }
  return json + "]";
}

// One area "A1" with the area cards, and one component with the component
// cards, both in "CpCards"; an empty rules file.
class CardJob : public ScaleJob {
 public:
  CardJob(const std::vector<std::string>& componentCards,
          const std::vector<std::string>& areaCards = {})
      : ScaleJob(R"({"format": "ze-project 1", "project": "PLANT", "scenario": "BASE",
          "areas": [{"name": "A1", "attributes": {"CpCards": )" +
                     JsonList(areaCards) +
                     R"(, "CpNote": "a text"},
            "components": [{"name": "PIPE LINE     P-1", "attributes": {"CpCards": )" +
                     JsonList(componentCards) +
                     R"(, "CpLength": {"value": 2.5, "units": "M"}}}]}]})",
                 "") {}

  // A slot of the component's or the area's attribute.
  CzeSlot ComponentSlot(const char* name = "CpCards") {
    CzeSlot slot;
    Component("A1")->GetValue(name, slot);
    return slot;
  }
  CzeSlot AreaSlot(const char* name = "CpCards") {
    CzeSlot slot;
    Area("A1")->GetValue(name, slot);
    return slot;
  }

  static std::vector<std::string> Items(const CzeSlot& slot) { return slot.List().Items(); }
};

}  // namespace zetest
