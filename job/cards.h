// The card records of a job: the list attributes that the description's
// cards and areaCards name, scaled by the module's card methods after its own pass.
//
// The module's Scale runs every area in one call, so the cards of an area
// are scaled once Scale has returned rather than between its areas. The
// project comes out the same: no part of the module's pass reads or writes
// card records, and the card methods read nothing else. In the report the
// card records follow the module's records, each list under a heading:
//
//   Cards|<area>|<attribute>                 the cards of an area
//   Cards|<area>|<component>|<attribute>     the cards of a component
#pragma once

#include <string>

#include "changes.h"
#include "inputs.h"
#include "ze_scale.h"

namespace zecli {

struct CardOutcome {
  int lists = 0;  // list attributes scaled
  int cards = 0;  // their cards
};

// Scales the named list attributes of every area that the job scales with
// a factor other than 1, and of its components, with the area's factor:
// each is handed to ScaleAreaCards or ScaleCards under its heading, stored
// back and committed. A relocation (factor 1) leaves cards alone.
// A field held at a card limit (the module tells it) is a row of `held`:
// the component (or the area, for area cards) and, as attribute, the list,
// the card's place in it and the field ("CpCards card 2 diameter"), the
// card as it was in the note.
CardOutcome ScaleProjectCards(CzeScale& scale, CzeProject& project, const JobInputs& inputs,
                              const ChangeSink& held);

// Warnings for card options that will do nothing: a relocation, or a name
// that no area or component the job scales holds as a list.
void NoteCardAttributes(JobInputs& inputs);

}  // namespace zecli
