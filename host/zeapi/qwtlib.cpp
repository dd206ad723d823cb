// CzeQWTLib: the currency facet of cost attributes.
#include "attribute_value.h"
#include "model.h"
#include "zeapi.h"

namespace zemodel {

bool RecordCurrency(Node& node, const Value& currencyValue, const char* costAttribute) {
  // The currency attribute's text form, as GetValue gives it; a text is
  // read where it is (values never move while the project is open).
  std::string form;
  if (!currencyValue.IsString()) form = TextForm(currencyValue);
  const std::string_view currency =
      currencyValue.IsString() ? currencyValue.Text() : std::string_view(form);
  Value* cost = FindAttribute(node, costAttribute);
  if (!cost || !StoreCurrency(node.doc->store, *cost, currency)) return false;
  node.doc->modified = true;
  return true;
}

}  // namespace zemodel

int CzeQWTLib::SetProcCurrFacetInfo(CzeValueObject* object, const char* currencyAttribute,
                                    const char* costAttribute, void*) {
  if (!object || !object->Node() || !currencyAttribute || !costAttribute) return 0;
  zemodel::Node* node = object->Node();
  const zemodel::Value* held = zemodel::FindAttribute(*node, currencyAttribute);
  return held && zemodel::RecordCurrency(*node, *held, costAttribute) ? 1 : 0;
}
