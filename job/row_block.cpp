#include "row_block.h"

#include <cstring>

namespace zecli {

zejob::DecisionView ViewOf(const ChangeRow& row) {
  return {StatusName(row.status),
          row.area,
          row.object,
          row.attribute,
          row.oldValue,
          row.newValue,
          row.oldNumber,
          row.newNumber,
          row.oldUnits,
          row.units,
          row.currency,
          row.lawValue,
          row.limit,
          row.exponent,
          row.note,
          row.cost};
}

void RowBlock::Add(const ChangeRow& row) {
  Row& kept = m_rows.emplace_back();
  kept.status = StatusName(row.status);
  const std::string* texts[kTexts] = {&row.area,     &row.object,   &row.attribute,
                                      &row.oldValue, &row.newValue, &row.oldUnits,
                                      &row.units,    &row.currency, &row.note};
  std::size_t size = 0;
  for (const std::string* text : texts) size += text->size();
  // The row's texts at once, in room made once.
  std::size_t at = m_texts.size();
  kept.begin = at;
  m_texts.resize(at + size);
  char* out = m_texts.data();
  for (int i = 0; i < kTexts; ++i) {
    std::memcpy(out + at, texts[i]->data(), texts[i]->size());
    at += texts[i]->size();
    kept.ends[i] = at;
  }
  kept.oldNumber = row.oldNumber;
  kept.newNumber = row.newNumber;
  kept.lawValue = row.lawValue;
  kept.limit = row.limit;
  kept.exponent = row.exponent;
  kept.cost = row.cost;
}

zejob::DecisionView RowBlock::operator[](std::size_t i) const {
  const Row& row = m_rows[i];
  std::string_view texts[kTexts];
  std::size_t begin = row.begin;
  for (int t = 0; t < kTexts; ++t) {
    texts[t] = std::string_view(m_texts).substr(begin, row.ends[t] - begin);
    begin = row.ends[t];
  }
  return {row.status,    texts[0],      texts[1], texts[2], texts[3], texts[4],
          row.oldNumber, row.newNumber, texts[5], texts[6], texts[7], row.lawValue,
          row.limit,     row.exponent,  texts[8], row.cost};
}

}  // namespace zecli
