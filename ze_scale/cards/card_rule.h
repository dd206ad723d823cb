// The card rule that the three card methods share: a card is copied and
// extended with blanks, the numbers in its fields are scaled in their
// columns, and its old and new lines are recorded.
#pragma once

#include <cstddef>
#include <span>

#include "ze_scale.h"

namespace zescale {

// A card is held in a buffer of this size, so it has at most 511 bytes.
constexpr std::size_t kCardSize = 512;
// Every card is extended with blanks to this many characters, so that each
// field lies inside it.
constexpr std::size_t kCardWidth = 79;

// What a field does after the scaling law, before it is written.
enum class FieldStep {
  None,
  PipeDiameter,  // up to a standard size, then the card limits of "diameter"
  PipeLength,    // the card limits of "length"
  AtLeastOne,    // a value below 1 becomes 1
};

// A run of columns holding a number with blanks around it. Columns count
// characters from 1, as on a card in a one-byte code page.
struct CardField {
  int firstColumn;
  int width;
  double exponent;
  int figures;  // significant figures; 0 leaves the value unrounded
  FieldStep step;
};

// Rebuilds `oldCard` into `newCard` (kCardSize bytes), extended with blanks
// to kCardWidth characters. A card of a handled kind (`fields` not empty)
// has each field scaled by `factor` and is recorded in the scaling report;
// any other comes back only extended. Gives 1; 0 for a card longer than
// 511 bytes, which the buffer cannot hold, and `newCard` is then left
// empty.
int ApplyCardRule(CzeScale& ctx, const char* oldCard, char* newCard, double factor,
                  std::span<const CardField> fields);

}  // namespace zescale
