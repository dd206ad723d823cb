// Checks of the members of a project file.
#include "member_checks.h"

#include <cstdint>
#include <limits>

namespace zemodel {

namespace {

// Given for a value of no accepted type, such as true or null; wrong lists and objects get
// narrower messages.
constexpr const char* kAttributeShape =
    "expected a number, a text, a list of texts or an object with a number \"value\"";

}  // namespace

// Turns a key literal into the store's pointer for that text, so that Named can compare addresses
// instead of characters. The table is keyed by the literal's address, not its spelling, so a key
// must stay in place unchanged: another text later put at the same address would get the old name.
const char* MemberChecks::Interned(const char* key) {
  constexpr std::size_t kSlots = sizeof m_known / sizeof m_known[0];
  const auto address = reinterpret_cast<std::uintptr_t>(key);
  std::size_t slot = (address ^ (address >> 7)) % kSlots;
  // Probing goes on from the hashed slot and wraps round. Slots are not emptied here, so the first
  // empty one proves the literal is new.
  for (std::size_t probes = 0; probes < kSlots; ++probes, slot = (slot + 1) % kSlots) {
    Known& known = m_known[slot];
    if (known.literal == key) return known.name;
    if (known.literal == nullptr) {
      known = {key, m_store.Name(key).data()};
      return known.name;
    }
  }
  return m_store.Name(key).data();  // more literals than slots: none are
}

// Compares key pointers, so `name` must come from the same store as the object's keys; an equal
// text elsewhere in memory is not found. A value that is not an object gives null, just as a
// missing member does.
Value* MemberChecks::Named(const Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  // Of a key given twice the last one counts, as in Value::Find.
  for (std::uint32_t i = object.size; i-- > 0;) {
    if (object.items[i]->keyData == name) return object.items[i];
  }
  return nullptr;
}

// The attribute value shapes of the file (see attribute_value.h).
bool MemberChecks::WellShaped(const Value& value) {
  // The quick test, without path or message. It must accept the same shapes as AttributeValue,
  // which AttributesOf calls to word the failure.
  if (value.IsNumber() || value.IsString() || value.type == Type::Measure) return true;
  if (value.IsArray()) {
    for (const Value* item : value) {
      if (!item->IsString()) return false;
    }
    return true;
  }
  if (!value.IsObject()) return false;
  const Value* number = Named(value, m_value);
  if (!number || !number->IsNumber()) return false;
  for (const char* name : {m_units, m_currency}) {
    const Value* member = Named(value, name);
    if (member && !member->IsString()) return false;
  }
  return true;
}

// A missing member is no failure: true comes back with *out untouched, so the caller sets its
// default first. A `maxLength` of 0 means no limit.
bool MemberChecks::Text(const Value& object, const char* key, const Value** out,
                        std::size_t maxLength) {
  const Value* member = Member(object, key);
  if (!member) return true;
  Step step(*this, key);
  if (!member->IsString()) return Fail("expected a text");
  if (maxLength > 0 && member->textSize > maxLength) {
    return Fail("name longer than " + std::to_string(maxLength) + " characters");
  }
  *out = member;
  return true;
}

bool MemberChecks::Whole(const Value& object, const char* key, long* out, bool* present) {
  const Value* member = Member(object, key);
  if (!member) return true;
  Step step(*this, key);
  // An unsigned value must also fit a long: 2147483648 is refused where long has 32 bits and taken
  // where it has 64. A float is refused even when it is whole, as 2.0 is.
  const bool fits =
      (member->type == Type::Unsigned &&
       member->whole <= static_cast<std::uint64_t>(std::numeric_limits<long>::max())) ||
      member->type == Type::Integer;
  if (!fits) return Fail("expected a whole number");
  *out = member->type == Type::Unsigned ? static_cast<long>(member->whole)
                                        : static_cast<long>(member->integer);
  if (present) *present = true;
  return true;
}

bool MemberChecks::Flag(const Value& object, const char* key, bool* out) {
  const Value* member = Member(object, key);
  if (!member) return true;
  Step step(*this, key);
  if (member->type != Type::True && member->type != Type::False) {
    return Fail("expected true or false");
  }
  *out = member->type == Type::True;
  return true;
}

// Items are appended to what *out holds, and those before a bad one stay: ["a", 5] adds "a", then
// fails. An empty list still sets *present, which tells it from a missing one.
bool MemberChecks::TextList(const Value& object, const char* key, std::vector<std::string>* out,
                            bool* present) {
  const Value* member = Member(object, key);
  if (!member) return true;
  Step step(*this, key);
  if (!member->IsArray()) return Fail("expected an array");
  for (std::size_t i = 0; i < member->size; ++i) {
    Step item(*this, i);
    if (!(*member)[i].IsString()) return Fail("expected a text");
    out->emplace_back((*member)[i].Text());
  }
  *present = true;
  return true;
}

bool MemberChecks::AttributesOf(const Value& object, const char* key, Attributes* out) {
  Value* member = Member(object, key);
  if (!member) return true;
  Step step(*this, key);
  if (!member->IsObject()) return Fail("expected an object");
  for (const Value* value : *member) {
    if (value->Key().size() <= kMaxAttributeName && WellShaped(*value)) continue;
    Step attribute(*this, std::string(value->Key()));  // the path is built only for the message
    if (value->Key().size() > kMaxAttributeName) {
      return Fail("attribute name longer than " + std::to_string(kMaxAttributeName) + " characters",
                  true);
    }
    // This returns at once, so were AttributeValue to accept what WellShaped refused, the
    // remaining attributes would go unchecked and `members` unset.
    return AttributeValue(*value);
  }
  out->members = member;
  // Zero or more is the position of a member whose name repeats an earlier one. `members` is
  // already set by then, so *out is to be used only after true.
  const std::ptrdiff_t repeated = out->index.Build(*member);
  if (repeated >= 0) {
    const std::string_view name = (*member)[static_cast<std::size_t>(repeated)].Key();
    const std::ptrdiff_t first = out->index.Find(*member, name);
    Step attribute(*this, std::string(name));
    return Fail("repeats the attribute \"" +
                    std::string((*member)[static_cast<std::size_t>(first)].Key()) +
                    "\" (letter case is ignored)",
                true);
  }
  return true;
}

bool MemberChecks::AttributeValue(const Value& value) {
  if (value.IsNumber() || value.IsString() || value.type == Type::Measure) return true;
  if (value.IsArray()) {
    for (std::size_t i = 0; i < value.size; ++i) {
      Step item(*this, i);
      if (!value[i].IsString()) return Fail("expected a text");
    }
    return true;
  }
  if (!value.IsObject()) return Fail(kAttributeShape);
  const Value* number = Member(value, "value");
  // Reported at the object itself, since there is no member to step into; a "value" of the wrong
  // type is reported at that member.
  if (!number) return Fail("expected a number \"value\"");
  if (!number->IsNumber()) {
    Step step(*this, "value");
    return Fail("expected a number");
  }
  for (const char* key : {"units", "currency"}) {
    const Value* member = Member(value, key);
    if (!member || member->IsString()) continue;
    Step step(*this, key);
    return Fail("expected a text");
  }
  return true;
}

}  // namespace zemodel
