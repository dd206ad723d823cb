// Read-only views of a project's JSON values, now or as loaded.
#include <cmath>

#include "model.h"
#include "zebase.h"

using zemodel::Value;

CzeJsonValue::CzeJsonValue(const Value* value, const zemodel::Document* doc, bool asLoaded,
                           unsigned char member)
    : m_value(value), m_doc(doc), m_asLoaded(asLoaded), m_member(member) {}

// Resolved at each read, since the value may change after the view is made.
// A value that no change reached (or one made since) is its state as
// loaded, told here; the store is asked only about the others.
const Value* CzeJsonValue::State(Value& scratch) const {
  if (!m_value || !m_asLoaded ||
      !(m_value->flags & (Value::kOldNumber | Value::kKept | Value::kKeptHere))) {
    return m_value;
  }
  return KeptState(scratch);
}

const Value* CzeJsonValue::KeptState(Value& scratch) const {
  if ((m_value->flags & Value::kOldNumber) && !(m_value->flags & Value::kKept)) {
    return &m_doc->store.AsLoaded(*m_value, scratch);
  }
  const std::size_t kept = m_doc->store.KeptCount();
  if (!m_state || m_keptCount != kept) {
    m_state = &m_doc->store.AsLoaded(*m_value);
    m_keptCount = kept;
  }
  return m_state;
}

namespace {

// The members of a compact number object, by their view's number.
constexpr std::string_view kMemberNames[] = {"", "value", "units", "currency"};

Value::Facet FacetOfMember(unsigned char member) {
  return member == 2 ? Value::Facet::Units : Value::Facet::Currency;
}

bool HasMember(const Value& compact, unsigned char member) {
  return member == 1 || (member <= 3 && compact.FacetOf(FacetOfMember(member)) != 0);
}

}  // namespace

const Value* CzeJsonValue::Read(Value& scratch) const {
  const Value* v = State(scratch);
  if (!m_member || !v) return v;
  if (v->type == zemodel::Type::Measure) {
    if (!HasMember(*v, m_member)) return nullptr;
    if (m_member == 1) {
      scratch = v->MeasureNumber();
      return &scratch;
    }
    const std::string_view text = v->FacetText(FacetOfMember(m_member));
    Value part;
    part.type = zemodel::Type::String;
    part.textData = text.data();
    part.textSize = static_cast<std::uint32_t>(text.size());
    scratch = part;
    return &scratch;
  }
  // Made an object since the view was taken: its member of that name.
  const Value* member = v->Find(kMemberNames[m_member]);
  if (!member) return nullptr;
  return m_asLoaded ? &m_doc->store.AsLoaded(*member, scratch) : member;
}

CzeJsonValue CzeJsonValue::CompactMember(const Value* v, unsigned char member) const {
  if (!HasMember(*v, member)) return {};
  return {m_value, m_doc, m_asLoaded, member};
}

namespace {

CzeJsonValue::Type TypeOf(const Value* v) {
  if (!v) return CzeJsonValue::Type::None;
  switch (v->type) {
    case zemodel::Type::Null:
      break;
    case zemodel::Type::False:
    case zemodel::Type::True:
      return CzeJsonValue::Type::Boolean;
    case zemodel::Type::Integer:
    case zemodel::Type::Unsigned:
      return CzeJsonValue::Type::Integer;
    case zemodel::Type::Float:
      // Saved as null: JSON has no infinities.
      return std::isfinite(v->real) ? CzeJsonValue::Type::Float : CzeJsonValue::Type::Null;
    case zemodel::Type::String:
      return CzeJsonValue::Type::String;
    case zemodel::Type::Array:
      return CzeJsonValue::Type::Array;
    case zemodel::Type::Object:
    case zemodel::Type::Measure:
      return CzeJsonValue::Type::Object;
  }
  return CzeJsonValue::Type::Null;
}

}  // namespace

CzeJsonValue::Type CzeJsonValue::GetType() const {
  Value scratch;
  return TypeOf(Read(scratch));
}

bool CzeJsonValue::Boolean() const {
  Value scratch;
  const Value* v = Read(scratch);
  return v && v->type == zemodel::Type::True;
}

long long CzeJsonValue::Integer() const {
  Value scratch;
  const Value* v = Read(scratch);
  if (!v) return 0;
  if (v->type == zemodel::Type::Integer) return v->integer;
  if (v->type == zemodel::Type::Unsigned) return static_cast<long long>(v->whole);
  return 0;
}

double CzeJsonValue::Number() const {
  Value scratch;
  const Value* v = Read(scratch);
  const Type type = TypeOf(v);
  return type == Type::Integer || type == Type::Float ? v->Number() : 0;
}

std::optional<double> CzeJsonValue::NumberValue() const {
  Value scratch;
  const Value* v = Read(scratch);
  const Type type = TypeOf(v);
  if (type != Type::Integer && type != Type::Float) return std::nullopt;
  return v->Number();
}

std::string_view CzeJsonValue::Text() const {
  Value scratch;
  const Value* v = Read(scratch);
  return v && v->IsString() ? v->Text() : std::string_view();
}

std::string_view CzeJsonValue::Key() const {
  // A value keeps its key through every change, so the key as loaded is the
  // key now.
  if (m_member) return kMemberNames[m_member];
  return m_value ? m_value->Key() : std::string_view();
}

std::size_t CzeJsonValue::Size() const {
  Value scratch;
  const Value* v = Read(scratch);
  if (v && v->type == zemodel::Type::Measure) {
    return 1 + HasMember(*v, 2) + HasMember(*v, 3);
  }
  return v && v->IsStructured() ? v->size : 0;
}

CzeJsonValue CzeJsonValue::operator[](std::size_t position) const {
  Value scratch;
  const Value* v = Read(scratch);
  if (v && v->type == zemodel::Type::Measure) {
    for (unsigned char member = 1; member <= 3; ++member) {
      if (HasMember(*v, member) && position-- == 0) return CompactMember(v, member);
    }
    return {};
  }
  if (!v || !v->IsStructured() || position >= v->size) return {};
  return {v->items[position], m_doc, m_asLoaded};
}

CzeJsonValue CzeJsonValue::Find(std::string_view key) const {
  Value scratch;
  const Value* v = Read(scratch);
  if (v && v->type == zemodel::Type::Measure) {
    for (unsigned char member = 1; member <= 3; ++member) {
      if (kMemberNames[member] == key) return CompactMember(v, member);
    }
    return {};
  }
  if (!v || !v->IsObject()) return {};
  for (std::uint32_t i = v->size; i-- > 0;) {
    if (v->items[i]->Key() == key) return {v->items[i], m_doc, m_asLoaded};
  }
  return {};
}

void CzeJsonValue::FindEach(const std::string_view* keys, CzeJsonValue* found,
                            std::size_t count) const {
  for (std::size_t k = 0; k < count; ++k) found[k] = {};
  Value scratch;
  const Value* v = Read(scratch);
  if (v && v->type == zemodel::Type::Measure) {
    for (std::size_t k = 0; k < count; ++k) {
      for (unsigned char member = 1; member <= 3; ++member) {
        if (kMemberNames[member] == keys[k]) found[k] = CompactMember(v, member);
      }
    }
    return;
  }
  if (!v || !v->IsObject()) return;
  // From the last member back, as Find, until every name is found.
  std::size_t left = count;
  for (std::uint32_t i = v->size; i-- > 0 && left > 0;) {
    const std::string_view key = v->items[i]->Key();
    for (std::size_t k = 0; k < count; ++k) {
      if (found[k].m_value || !text_equal(keys[k], key)) continue;
      found[k] = {v->items[i], m_doc, m_asLoaded};
      --left;
    }
  }
}

CzeJsonValue CzeJsonValue::FindNoCase(std::string_view key) const {
  Value scratch;
  const Value* v = Read(scratch);
  if (v && v->type == zemodel::Type::Measure) {
    for (unsigned char member = 1; member <= 3; ++member) {
      if (text_equal_nocase(kMemberNames[member], key)) return CompactMember(v, member);
    }
    return {};
  }
  if (!v || !v->IsObject()) return {};
  for (std::uint32_t i = 0; i < v->size; ++i) {
    if (text_equal_nocase(v->items[i]->Key(), key)) return {v->items[i], m_doc, m_asLoaded};
  }
  return {};
}

CzeJsonValue CzeJsonValue::Now() const { return {m_value, m_doc, false, m_member}; }

bool CzeJsonValue::SameItems(const CzeJsonValue& other) const {
  Value scratch;
  Value otherScratch;
  const Value* v = Read(scratch);
  const Value* w = other.Read(otherScratch);
  if (v && w && v->type == zemodel::Type::Measure && w->type == zemodel::Type::Measure) {
    // Their members are the same while none was added or removed, whatever
    // each holds.
    return HasMember(*v, 2) == HasMember(*w, 2) && HasMember(*v, 3) == HasMember(*w, 3);
  }
  // A list of children is never changed in place where a state as loaded
  // still reads it: appends write past its size, removals move a copy.
  return v && w && v->IsStructured() && v->type == w->type && v->size == w->size &&
         (v->size == 0 || v->items == w->items);
}

void CzeProject::StopKeepingAsLoaded() {
  if (zemodel::Document* doc = Document()) doc->store.StopKeeping();
}

CzeJsonValue CzeProject::JsonView(bool asLoaded) const {
  const zemodel::Document* doc = Document();
  return doc ? CzeJsonValue(doc->root, doc, asLoaded) : CzeJsonValue();
}
