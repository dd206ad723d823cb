// CzeQWTLib: the currency facet of cost attributes.
#include "attribute_value.h"
#include "model.h"
#include "zeapi.h"

int CzeQWTLib::SetProcCurrFacetInfo(CzeValueObject* object, const char* currencyAttribute,
                                    const char* costAttribute, void*) {
  if (!object || !object->Node() || !currencyAttribute || !costAttribute) return 0;
  zemodel::Node* node = object->Node();
  CzeString currency;
  if (!object->GetValue(currencyAttribute, currency)) return 0;
  zemodel::Value* cost = node->attributes.Find(costAttribute);
  if (!cost || !zemodel::StoreCurrency(node->doc->store, *cost, currency.Str())) return 0;
  node->doc->modified = true;
  return 1;
}
