// Attribute values as the project file holds them, read and written.
//
// A value is a number (12.5), a number object ({"value": 12.5, "units":
// "FEET", "currency": "USD", ...}), a text ("TYPE 1") or a list of texts.
// Writes change only what they set: a number object keeps its units unless
// new ones are given, its currency facet and any member a newer file adds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace zemodel {

// True for a number or a number object.
bool HoldsNumber(const Value& value);
// The number of a number or number object (0 otherwise).
double NumberOf(const Value& value);
// The units of a number object (empty otherwise).
std::string_view UnitsOf(const Value& value);
// The currency facet of a number object (empty otherwise).
std::string_view CurrencyOf(const Value& value);

// The number as the shortest text that reads back as the same number; a
// whole number held as one is written exactly.
std::string NumberText(const Value& number);
std::string NumberText(double number);

// A number or number object: true, its number and units (empty when it has
// none) as NumberOf and UnitsOf give them.
bool NumberAndUnits(const Value& value, double* number, std::string_view* units);
// Number, or a text whose whole text is a number: nonzero, with the units
// (empty for a text).
bool ReadNumber(const Value& value, double* number, std::string_view* units);

// The text form: "12.5, FEET", "12.5", the text, or the list text.
std::string TextForm(const Value& value);

// Makes `value` the number `number`; empty `units` keep the units it has.
// Gives false (and changes nothing) for a number JSON cannot hold.
bool StoreNumber(ValueStore& store, Value& value, double number, std::string_view units);
// Stores a text by the rules of SetValue (zebase.h). False when the text
// names a number JSON cannot hold.
bool StoreText(ValueStore& store, Value& value, std::string_view text);
void StoreList(ValueStore& store, Value& value, const std::vector<std::string>& items);
// Records the currency facet on a number; an empty currency removes it.
// False for a value that is not a number.
bool StoreCurrency(ValueStore& store, Value& value, std::string_view currency);

// Records on the attribute `costAttribute` of `node` the text form of
// `currency` (another attribute's value) as its currency facet, as
// CzeQWTLib::SetProcCurrFacetInfo does. False when the node has no such
// cost attribute or it holds no number.
bool RecordCurrency(Node& node, const Value& currency, const char* costAttribute);

}  // namespace zemodel
