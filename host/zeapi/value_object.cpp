// CzeObject and CzeValueObject: names, commits and attributes of any object.
#include <string>

#include "attribute_value.h"
#include "model.h"
#include "textnum32.h"

using zemodel::Value;

namespace {

constexpr std::size_t kMaxAttributeName = 127;  // as the file allows

const Value* FindIn(const zemodel::Attributes* attributes, const char* name) {
  if (!attributes || !name) return nullptr;
  return attributes->Find(name);
}

// An attribute of the node itself.
const Value* FindIn(const zemodel::Node* node, const char* name) {
  return node && name ? zemodel::FindAttribute(*node, name) : nullptr;
}

int CopyNumber(const Value* value, double& number, char* units, std::size_t unitsSize) {
  double found = 0;
  std::string_view foundUnits;
  if (!value || !zemodel::ReadNumber(*value, &found, &foundUnits)) return 0;
  number = found;
  if (units && unitsSize > 0) text_copy(units, unitsSize, foundUnits);
  return 1;
}

}  // namespace

int CzeObject::Commit() {
  if (!m_node) return 0;
  zemodel::Document& doc = *m_node->doc;
  ++doc.commitCount;
  if (doc.keepCommitted) doc.committed.emplace_back(m_node->Name());
  return 1;
}

const char* CzeObject::ObjectName() const {
  if (!m_node || !m_node->name) return "";
  return m_node->name->CStr();
}

long CzeObject::ClassId() const { return m_node ? m_node->classId : 0; }

namespace {

// Stores into the attribute `name` of `node` (creating it at the end of the
// object's attributes) through `store`, which may refuse the value; nothing
// changes then. *held, when asked for, is the attribute the object holds by
// that name afterwards (null for none).
template <typename Store>
int WriteAttribute(zemodel::Node* node, const char* name, Store store, Value** held = nullptr) {
  if (held) *held = nullptr;
  if (!node || !name) return 0;
  const zemodel::AskedName asked = zemodel::Asked(*node->doc, name);
  const std::string_view key = asked.text;
  if (key.size() > kMaxAttributeName) return 0;  // the file could not be loaded again
  zemodel::ValueStore& values = node->doc->store;
  if (Value* existing = node->attributes.Find(key, asked.spelled)) {
    if (held) *held = existing;
    if (!store(values, *existing)) return 0;
    node->doc->modified = true;
    return 1;
  }
  // Built here and copied in: no state as loaded to keep.
  Value value;
  value.flags = Value::kAdded;
  if (!store(values, value)) return 0;
  zemodel::Attributes& attributes = node->WritableAttributes();
  // Added at the end: every value and view taken before stays where it is.
  Value& added = values.Append(*attributes.members, key);
  values.SetCopy(added, value);
  attributes.index.Add(*attributes.members, attributes.members->size - 1);
  node->doc->modified = true;
  if (held) *held = &added;
  return 1;
}

}  // namespace

int CzeValueObject::GetNumber(const char* name, double& number, char* units,
                              std::size_t unitsSize) const {
  const zemodel::Node* node = Node();
  return CopyNumber(FindIn(node, name), number, units, unitsSize);
}

int CzeValueObject::GetText(const char* name, char* text, std::size_t size) const {
  const zemodel::Node* node = Node();
  const Value* value = FindIn(node, name);
  if (!value) return 0;
  if (text && size > 0) text_copy(text, size, zemodel::TextForm(*value));
  return 1;
}

namespace {

bool IsListBlank(char c) { return c == ' ' || c == '\t'; }

// A number whose units stand in a list text as they are (no quotes): its
// text form is "<number>, <units>" (or the number alone), so its first item
// is the number text and the rest the units. False for any other value.
bool PlainNumber(const Value& value, double* number, std::string_view* units) {
  if (!zemodel::NumberAndUnits(value, number, units)) return false;
  if (units->empty()) return true;
  if (units->front() == '"' || IsListBlank(units->front()) || IsListBlank(units->back())) {
    return false;
  }
  for (const char c : *units) {
    if (c == ',' || c == '\0') return false;
  }
  return true;
}

// Whether a number text of `numberSize` characters and the units fit whole.
bool HeadFits(std::size_t numberSize, std::string_view units, std::size_t firstSize,
              std::size_t restSize) {
  const std::size_t textSize = numberSize + (units.empty() ? 0 : 2 + units.size());
  return textSize < restSize && numberSize < firstSize;
}

// The longest number text: the shortest form of a double takes at most 24
// characters ("-2.2250738585072014e-308"), a 64-bit whole number 20.
constexpr std::size_t kLongestNumberText = 24;

// The number's first item and the rest, as its text form gives them. False,
// with nothing written, for any other value and when either text would not
// fit whole.
bool NumberHead(const Value& value, char* first, std::size_t firstSize, char* rest,
                std::size_t restSize) {
  double unused = 0;
  std::string_view units;
  if (!first || firstSize == 0 || !rest || restSize == 0 || !PlainNumber(value, &unused, &units)) {
    return false;
  }
  const std::string number = zemodel::NumberText(value);
  if (!HeadFits(number.size(), units, firstSize, restSize)) return false;
  text_copy(first, firstSize, number);
  text_copy(rest, restSize, units);
  return true;
}

}  // namespace

int CzeValueObject::GetTextHead(const char* name, char* first, std::size_t firstSize, char* rest,
                                std::size_t restSize) const {
  const zemodel::Node* node = Node();
  const Value* value = FindIn(node, name);
  if (!value) return 0;
  if (NumberHead(*value, first, firstSize, rest, restSize)) return 1;
  if (rest && restSize > 0) text_copy(rest, restSize, zemodel::TextForm(*value));
  list_pop_first(rest, first, firstSize);
  return 1;
}

int CzeValueObject::GetNumberHead(const char* name, double* number, char* first,
                                  std::size_t firstSize, char* rest, std::size_t restSize) const {
  const zemodel::Node* node = Node();
  const Value* value = FindIn(node, name);
  if (!value) return 0;
  // The shortest text of a number reads back as the very number, so it is
  // not made when it fits whatever its length.
  double found = 0;
  std::string_view units;
  if (number && first && firstSize > 0 && rest && restSize > 0 &&
      PlainNumber(*value, &found, &units) &&
      HeadFits(kLongestNumberText, units, firstSize, restSize)) {
    *number = found;
    text_copy(rest, restSize, units);
    return 2;
  }
  return GetTextHead(name, first, firstSize, rest, restSize);
}

int CzeValueObject::GetValue(const char* name, CzeString& text) const {
  const zemodel::Node* node = Node();
  const Value* value = FindIn(node, name);
  if (!value) return 0;
  text = CzeString(zemodel::TextForm(*value));
  return 1;
}

int CzeValueObject::GetValue(const char* name, CzeSlot& slot) const {
  slot.Clear();
  const zemodel::Node* node = Node();
  const Value* value = FindIn(node, name);
  if (!value) return 0;
  if (zemodel::HoldsNumber(*value)) {
    slot.SetNumber(zemodel::NumberOf(*value), std::string(zemodel::UnitsOf(*value)));
  } else if (value->IsString()) {
    slot.SetText(std::string(value->Text()));
  } else {
    CStrList list;
    for (const Value* item : *value) list.Append(item->CStr(), 0);
    slot.SetValue(list);
  }
  return 1;
}

int CzeValueObject::GetNumberWithInheritance(const char* name, double& number, char* units,
                                             std::size_t unitsSize) const {
  if (GetNumber(name, number, units, unitsSize)) return 1;
  const zemodel::Node* node = Node();
  if (!node || !node->inherited) return 0;
  return CopyNumber(FindIn(node->inherited.get(), name), number, units, unitsSize);
}

int CzeValueObject::SetValue(const char* name, double number, const char* units, int) {
  const std::string_view newUnits(units ? units : "");
  return WriteAttribute(Node(), name, [&](zemodel::ValueStore& store, Value& value) {
    return zemodel::StoreNumber(store, value, number, newUnits);
  });
}

int CzeValueObject::SetValue(const char* name, const char* text, int) {
  const std::string_view newText(text ? text : "");
  return WriteAttribute(Node(), name, [&](zemodel::ValueStore& store, Value& value) {
    return zemodel::StoreText(store, value, newText);
  });
}

int CzeValueObject::SetCurrencyOf(const char* costName, const char* name, const char* text) {
  const std::string_view newText(text ? text : "");
  Value* held = nullptr;
  const int stored = WriteAttribute(
      Node(), name,
      [&](zemodel::ValueStore& store, Value& value) {
        return zemodel::StoreText(store, value, newText);
      },
      &held);
  if (held && costName) zemodel::RecordCurrency(*Node(), *held, costName);
  return stored;
}

int CzeValueObject::SetValue(const char* name, const CzeSlot& slot, int) {
  if (slot.IsNumber()) return SetValue(name, slot.Number(), slot.Units(), 0);
  if (slot.IsText()) return SetValue(name, slot.Text(), 0);
  if (!slot.IsList()) return 0;
  const std::vector<std::string> items = slot.List().Items();
  return WriteAttribute(Node(), name, [&](zemodel::ValueStore& store, Value& value) {
    zemodel::StoreList(store, value, items);
    return true;
  });
}

int CzeValueObject::DeleteAttribute(const char* name) {
  zemodel::Node* node = Node();
  if (!node || !name || !node->attributes.members) return 0;
  zemodel::Attributes& attributes = node->attributes;
  const std::ptrdiff_t position = attributes.index.Find(*attributes.members, name);
  if (position < 0) return 0;
  // The value itself stays in the arena: a view taken of it stays valid.
  node->doc->store.Remove(*attributes.members, static_cast<std::size_t>(position));
  attributes.index.Build(*attributes.members);  // later members moved up
  node->doc->modified = true;
  return 1;
}

int CzeValueObject::DeleteSlots(const char* name) { return DeleteAttribute(name); }

std::string CzeValueObject::GetCurrency(const char* name) const {
  const zemodel::Node* node = Node();
  const Value* value = FindIn(node, name);
  return value ? std::string(zemodel::CurrencyOf(*value)) : std::string();
}

int CzeValueObject::ReadAttribute(const char* name, AttributeReading& reading) const {
  reading = AttributeReading();
  const zemodel::Node* node = Node();
  const Value* value = FindIn(node, name);
  if (!value) return 0;
  reading.hasNumber = zemodel::ReadNumber(*value, &reading.number, &reading.units);
  if (!reading.hasNumber) {
    reading.number = 0;
    reading.units = {};
    reading.text = zemodel::TextForm(*value);
  }
  reading.currency = zemodel::CurrencyOf(*value);
  return 1;
}

const char* CzeValueObject::AttributeName(const char* name) const {
  const zemodel::Node* node = Node();
  if (!node || !name || !*name) return name;
  return node->doc->store.Name(name).data();
}
