// The relocation pass of a factor of exactly 1: labour hours follow the MM
// factor, costs record their currency, and every touched attribute is
// rewritten as a trimmed number text.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>

#include "context/decisions.h"
#include "context/report_line.h"
#include "key_class.h"
#include "keydata32.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace {

// Objects of this class keep the currency of a rewritten value: the value
// is written as the number and the currency on two lines.
constexpr long kClassWithCurrencyLine = 1705;

// Tells a relocated value as it is stored now.
void TellRelocated(CzeScale& ctx, CzeValueObject* object, const char* key,
                   const std::unique_ptr<zescale::DecisionValue>& before, ZeDecisionStatus status,
                   bool cost) {
  if (!before) return;
  zescale::DecisionValue after;
  after.Read(*object, key);
  zescale::TemplateUnits(ctx, *object, key, *before, after);
  ZeDecision decision;
  decision.cost = cost;
  zescale::Tell(ctx, status, key, *before, after, decision);
}

// The quoted cost keeps its number; it is reported and its units become the
// material currency unit.
void RelocateQuotedCost(CzeScale& ctx, const char* section, CzeValueObject* object) {
  if (text_equal_nocase(section, "_Nozzles")) return;
  double value = 0;
  char units[128] = "";
  if (!object->GetValue("CpQuotedCost", value, units)) return;
  std::unique_ptr<zescale::DecisionValue> before;
  if (zescale::Observed(ctx)) before = zescale::ReadDecisionValue(*object, "CpQuotedCost");
  zescale::FormatLine(ctx, "||Quoted cost/item|%f|%f|%s\n", value, value, units);
  ctx.AddToReport(0);
  object->SetValue("CpQuotedCost", value, units, 0);
  zescale::RecordCostCurrency(ctx, *object, units, "CpQuotedCost");
  TellRelocated(ctx, object, "CpQuotedCost", before, ZeDecisionStatus::kRelocated, true);
}

// The number text without trailing zeros, and without a decimal point
// that nothing follows: 12.500000 gives 12.5, 12.000000 gives 12.
CzeString TrimmedNumber(const char* number) {
  CzeString text(number);
  text.TrimRight();
  text.TrimTrailingZeroes();
  const int last = text.GetLength() - 1;
  if (last >= 0 && text.ReverseFind('.') == last) text.SetAt(last, 0);
  return text;
}

void RelocateKey(CzeScale& ctx, const char* section, const char* key, CzeValueObject* object) {
  if (text_equal_nocase(key, "Class")) return;
  char rule[6144] = "";
  char type = '\0';
  double number = 0;
  // The attribute's text form: its number, then its units or currency
  // (`rest` once the number is taken off).
  char rest[128] = "";
  if (!_ze_ld_8(ctx.m_pszRulesFile, section, key, rule, &type, &number, "")) return;
  if (!object->GetValue(key, rest)) return;
  std::unique_ptr<zescale::DecisionValue> before;
  if (zescale::Observed(ctx)) before = zescale::ReadDecisionValue(*object, key);
  const bool cost = zescale::ClassifyKey(key) == zescale::KeyClass::kCost;
  char item[128];
  list_pop_first(rest, item);
  double oldValue = 0;
  if (item[0] == '\0' || text_equal_nocase(item, " ") || convert_todouble(item, &oldValue) != 0) {
    // A value that is not a number is passed over as it is.
    TellRelocated(ctx, object, key, before, ZeDecisionStatus::kUnchanged, cost);
    return;
  }

  double newValue = oldValue;
  switch (zescale::ClassifyKey(key)) {
    case zescale::KeyClass::kCost:
      zescale::RecordCostCurrency(ctx, *object, rest, key);
      break;
    case zescale::KeyClass::kLabour:
      newValue = oldValue * ctx.m_dMM;
      break;
    case zescale::KeyClass::kOther:
      break;
  }
  zescale::FormatValueLine(ctx, key, oldValue, newValue, rest);
  ctx.AddToReport(0);

  // A value that is not finite has no number text: written as one, "inf" or
  // "nan" would turn the attribute into a text and lose its number.
  if (!std::isfinite(newValue)) {
    TellRelocated(ctx, object, key, before, ZeDecisionStatus::kKept, cost);
    return;
  }
  char numberText[512];
  compiler_float_to_string(newValue, numberText);
  if (rest[0] != '\0' && object->ClassId() == kClassWithCurrencyLine) {
    char twoLines[6144];
    std::snprintf(twoLines, sizeof twoLines, "%s\n%s", numberText, rest);
    object->SetValue(key, twoLines, 0);
  } else {
    object->SetValue(key, TrimmedNumber(numberText).Text(), 0);
  }
  TellRelocated(ctx, object, key, before, ZeDecisionStatus::kRelocated, cost);
}

}  // namespace

int CzeScale::UpdateComponentForReloc(const char* section, CzeValueObject* object) {
  if (m_dCM == 1 && m_dMM == 1) return 1;
  if (section == nullptr || object == nullptr) return 0;
  RelocateQuotedCost(*this, section, object);
  char keys[6144];
  if (m_pszRulesFile == nullptr || !_ze_ld_6(m_pszRulesFile, section, keys, sizeof keys)) {
    return 0;
  }
  char key[128];
  while (list_pop_first(keys, key)) RelocateKey(*this, section, key, object);
  return 1;
}
