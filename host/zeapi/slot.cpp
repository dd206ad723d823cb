// CzeSlot: an attribute value copied out of an object.
#include "attribute_value.h"
#include "measure32.h"
#include "textnum32.h"
#include "zebase.h"

void CzeSlot::Clear() {
  m_kind = Kind::None;
  m_number = 0;
  m_units.clear();
  m_text.clear();
  m_list.clear();
}

CStrList CzeSlot::List() const {
  CStrList list;
  for (const std::string& item : m_list) list.Append(item.c_str(), 0);
  return list;
}

int CzeSlot::SetValue(const CStrList& list) {
  Clear();
  m_kind = Kind::List;
  m_list = list.Items();
  m_text = list_join(m_list);
  return 1;
}

double CzeSlot::GetValueInUnits(const char* units) const {
  // A text that is one number is read as a number without units, as
  // CzeValueObject::GetValue reads it.
  double number = 0;
  if (m_kind == Kind::Text && convert_todouble(m_text.c_str(), &number) == 0) return number;
  if (m_kind != Kind::Number) return 0;
  if (m_units.empty() || !units || !*units) return m_number;
  double converted = m_number;
  char message[256] = "";
  // A failed conversion leaves the number as it is.
  units_adjust(m_units.c_str(), units, &m_number, &converted, message, "", "b");
  return converted;
}

void CzeSlot::SetNumber(double number, std::string units) {
  Clear();
  m_kind = Kind::Number;
  m_number = number;
  m_units = std::move(units);
  const std::string text = zemodel::NumberText(number);
  m_text = m_units.empty() ? text : list_join({text, m_units});
}

void CzeSlot::SetText(std::string text) {
  Clear();
  m_kind = Kind::Text;
  m_text = std::move(text);
}
