// The card rule: fields scaled in their columns, standard pipe diameters,
// the card limits, and the old and new line of every card of a handled
// kind.
#include "cards/card_rule.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cards/card_limits.h"
#include "context/decisions.h"
#include "context/report_line.h"
#include "object_names.h"
#include "rules/pipe_sizes.h"
#include "textnum32.h"

namespace zescale {

namespace {

// The widest field of any card kind.
constexpr int kMaxFieldWidth = 8;

std::string_view TrimmedEnd(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string_view Trimmed(std::string_view text) {
  text = TrimmedEnd(text);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The card limits of an NB32 field; an error line when the value is beyond
// one, and the field told as held at it. Without a card limits record
// every value is within limits.
void CheckCardLimits(CzeScale& ctx, const char* key, const char* message, double original,
                     double* value) {
  if (ctx.m_pCardLimits == nullptr) return;
  const double law = *value;
  const CardLimitCheck check = CheckCardLimit(*ctx.m_pCardLimits, "NB32", key, original, value);
  if (check.within) return;
  FormatLine(ctx, message, original);
  ctx.AddToReport(1);
  if (Observed(ctx)) {
    // Told before the card it belongs to, which the card's own decision
    // then names.
    PlaceScope place(ctx);
    place->kind = ZeObjectKind::kCardList;
    place->name = {};
    DecisionValue before;
    before.SetNumber(original, "");
    DecisionValue after;
    after.SetNumber(*value, "");
    ZeDecision decision;
    decision.hasLaw = true;
    decision.lawValue = law;
    decision.hasLimit = true;
    decision.limit = check.limit;
    Tell(ctx, check.belowMinimum ? ZeDecisionStatus::kHeldMin : ZeDecisionStatus::kHeldMax, key,
         before, after, decision);
  }
}

void ApplyStep(CzeScale& ctx, FieldStep step, double original, double* value) {
  switch (step) {
    case FieldStep::None:
      return;
    case FieldStep::PipeDiameter:
      // Cards go by the project's units alone, not by the pipe settings.
      ctx.FindInTable(UnitsAreIP(ctx) ? g_adPipeSizesInch : g_adPipeSizesMM, value);
      CheckCardLimits(
          ctx, "diameter",
          "\n Pipe Diameter scaled value is beyond limit. Original value %10.2f is retained.\n",
          original, value);
      return;
    case FieldStep::PipeLength:
      CheckCardLimits(
          ctx, "length",
          "\nPipe Length scaled value is beyond limit. Original value %10.2f is retained.\n",
          original, value);
      return;
    case FieldStep::AtLeastOne:
      if (*value < 1) *value = 1;
      return;
  }
}

// The field receives the first `width` characters of the six-decimal text,
// which cuts the decimals without rounding. That is only the value when the
// integer part with its sign fits; otherwise the leading digits alone would
// be a number of another size.
bool FitsField(const char* text, int length, int width, double value) {
  if (!std::isfinite(value) || length < 0) return false;
  const char* point = std::strchr(text, '.');
  const std::ptrdiff_t integerPart = point ? point - text : length;
  return integerPart <= width;
}

void ScaleField(CzeScale& ctx, const char* oldCard, char* card, const CardField& field,
                double factor) {
  const std::string_view text(card);
  const std::size_t begin = CharacterOffset(text, static_cast<std::size_t>(field.firstColumn - 1));
  const std::size_t end =
      CharacterOffset(text, static_cast<std::size_t>(field.firstColumn - 1 + field.width));
  // A field holding a character of more than one byte is no number; the
  // bytes of a number field are its characters.
  if (end - begin != static_cast<std::size_t>(field.width)) return;
  char fieldText[kMaxFieldWidth + 1] = "";
  text_copy(fieldText, text.substr(begin, end - begin));
  double value = 0;
  if (convert_todouble(fieldText, &value) != 0) return;  // blanks, or not a number

  double scaled = ctx.ScaleEquation(value, field.exponent, field.figures, factor);
  ApplyStep(ctx, field.step, value, &scaled);

  char written[512];
  const int length = std::snprintf(written, sizeof written, "%-*f", field.width, scaled);
  if (!FitsField(written, length, field.width, scaled)) {
    const std::string_view shownCard = TrimmedEnd(oldCard);
    const std::string_view shownValue = Trimmed(fieldText);
    FormatLine(ctx,
               "\nCard %.*s: scaled value %f does not fit in columns %d-%d. Original value %.*s "
               "is retained.\n",
               static_cast<int>(shownCard.size()), shownCard.data(), scaled, field.firstColumn,
               field.firstColumn + field.width - 1, static_cast<int>(shownValue.size()),
               shownValue.data());
    ctx.AddToReport(1);
    return;
  }
  std::memcpy(card + begin, written, static_cast<std::size_t>(field.width));
}

}  // namespace

int ApplyCardRule(CzeScale& ctx, const char* oldCard, char* newCard, double factor,
                  std::span<const CardField> fields) {
  if (oldCard == nullptr || newCard == nullptr) return 0;
  if (std::strlen(oldCard) >= kCardSize) {
    newCard[0] = '\0';
    return 0;
  }
  text_copy(newCard, kCardSize, oldCard);
  text_pad_end(newCard, kCardSize, kCardWidth);
  if (fields.empty()) return 1;
  for (const CardField& field : fields) ScaleField(ctx, oldCard, newCard, field, factor);
  FormatLine(ctx, "\nXXXXXXXXLine Old=%s\nXXXXXXXXLine New=%s\n", oldCard, newCard);
  ctx.AddToReport(0);
  if (Observed(ctx)) {
    // The card as it was and as it is now; the blanks that extend it to its
    // width change nothing.
    PlaceScope place(ctx);
    place->kind = ZeObjectKind::kCardList;
    place->name = {};
    DecisionValue before;
    before.SetText(oldCard);
    DecisionValue after;
    after.SetText(newCard);
    const bool same = TrimmedEnd(oldCard) == TrimmedEnd(newCard);
    Tell(ctx, same ? ZeDecisionStatus::kUnchanged : ZeDecisionStatus::kScaled, "", before, after);
  }
  return 1;
}

}  // namespace zescale
