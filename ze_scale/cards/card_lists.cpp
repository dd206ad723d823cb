// The two list rebuilds: every card of a list slot through its card
// method, and the rebuilt list put back into the slot once, at the end.
#include <utility>

#include "cards/card_rule.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace {

enum class Cards { Component, Area };

// A card the card buffer cannot hold as a text: longer than 511 bytes, or
// holding a NUL, after which the card methods would see nothing.
bool BeyondCardBuffer(const CzeString& card) {
  return card.Str().size() >= zescale::kCardSize || card.Str().find('\0') != std::string::npos;
}

bool IsYCard(const char* card) { return card[0] == 'Y'; }

int RebuildCards(CzeScale& ctx, CzeSlot& slot, double factor, Cards kind) {
  if (!slot.IsValid()) return 0;
  if (!slot.IsList()) return 1;
  const CStrList work = slot.List();
  CStrList rebuilt;
  char oldCard[zescale::kCardSize] = "";
  char newCard[zescale::kCardSize] = "";
  bool afterY = false;
  for (int i = 0; i < work.GetLength(); ++i) {
    const CzeString card = work.GetTextAt(i, nullptr);
    // Only the card directly after a Y card can be its 1 card.
    const bool followsY = std::exchange(afterY, false);
    if (BeyondCardBuffer(card)) {
      // Comes back whole: cutting it would lose the rest of the card.
      rebuilt.Append(card.Text(), 0);
      afterY = kind == Cards::Component && IsYCard(card.Text());
      continue;
    }
    text_copy(oldCard, card.Str());
    if (kind == Cards::Area) {
      ctx.ScaleUCards(oldCard, newCard, factor);
    } else if (followsY && oldCard[0] == '1') {
      ctx.ScaleY1Card(oldCard, newCard, factor);
    } else if (IsYCard(oldCard)) {
      // A Y card comes back exactly as it was, not extended.
      rebuilt.Append(oldCard, 0);
      afterY = true;
      continue;
    } else {
      ctx.ScaleEachCard(oldCard, newCard, factor);
    }
    rebuilt.Append(newCard, 0);
  }
  slot.SetValue(rebuilt);
  return 1;
}

}  // namespace

int CzeScale::ScaleCards(CzeSlot& slot, double factor) {
  return RebuildCards(*this, slot, factor, Cards::Component);
}

int CzeScale::ScaleAreaCards(CzeSlot& slot, double factor) {
  return RebuildCards(*this, slot, factor, Cards::Area);
}
