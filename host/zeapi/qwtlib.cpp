// CzeQWTLib: the currency facet of cost attributes.
#include "attribute_value.h"
#include "model.h"
#include "zeapi.h"

int CzeQWTLib::SetProcCurrFacetInfo(CzeValueObject* object, const char* currencyAttribute,
                                    const char* costAttribute, void*) {
  if (!object || !object->Node() || !currencyAttribute || !costAttribute) return 0;
  zemodel::Node* node = object->Node();
  // The currency attribute's text form, as GetValue gives it; a text is
  // read where it is (values never move while the project is open).
  const zemodel::AskedName currencyName = zemodel::Asked(*node->doc, currencyAttribute);
  const zemodel::Value* held = node->attributes.Find(currencyName.text, currencyName.spelled);
  if (!held) return 0;
  std::string form;
  if (!held->IsString()) form = zemodel::TextForm(*held);
  const std::string_view currency = held->IsString() ? held->Text() : std::string_view(form);
  const zemodel::AskedName costName = zemodel::Asked(*node->doc, costAttribute);
  zemodel::Value* cost = node->attributes.Find(costName.text, costName.spelled);
  if (!cost || !zemodel::StoreCurrency(node->doc->store, *cost, currency)) return 0;
  node->doc->modified = true;
  return 1;
}
