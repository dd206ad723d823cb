// Case-insensitive lookup of the members of a JSON object.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model.h"
#include "textnum32.h"

namespace zemodel {

namespace {

std::string_view KeyAt(const Value& members, std::size_t position) {
  return members[position].Key();
}

// Objects of up to this many members are scanned rather than indexed: as
// fast, and no table to keep.
constexpr std::size_t kScanned = 8;

}  // namespace

std::ptrdiff_t NameIndex::Build(const Value& members) {
  m_lastFound = -1;
  m_slots.clear();
  m_count = 0;
  std::ptrdiff_t repeated = -1;
  if (members.size <= kScanned) {
    for (std::size_t i = 1; i < members.size && repeated < 0; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (text_equal_nocase(KeyAt(members, j), KeyAt(members, i))) {
          repeated = static_cast<std::ptrdiff_t>(i);
          break;
        }
      }
    }
    return repeated;
  }
  std::size_t capacity = 8;
  while (capacity < members.size * 2) capacity *= 2;
  m_slots.assign(capacity, 0);
  for (std::size_t i = 0; i < members.size; ++i) {
    if (Find(members, KeyAt(members, i)) >= 0) {
      if (repeated < 0) repeated = static_cast<std::ptrdiff_t>(i);
      continue;  // the first spelling keeps the name
    }
    Place(members, i);
  }
  return repeated;
}

std::ptrdiff_t NameIndex::Find(const Value& members, std::string_view name,
                               const NameTable::Spelling* spelled) const {
  // The member found last, asked for by its very spelling, is the one the
  // name finds: its position was what the lookup gave, and positions only
  // move in Build. A name of the document's table is that member's name
  // when it is the very text; two texts of the table are other spellings.
  if (m_lastFound >= 0 && static_cast<std::size_t>(m_lastFound) < members.size) {
    const std::string_view last = KeyAt(members, static_cast<std::size_t>(m_lastFound));
    if (last.data() == name.data() ? last.size() == name.size() : !spelled && last == name) {
      return m_lastFound;
    }
  }
  const std::ptrdiff_t found = Look(members, name, spelled);
  if (found >= 0) m_lastFound = static_cast<std::int32_t>(found);
  return found;
}

namespace {

// A member's name and the name asked for: the same text (a name of the
// document's table asked for as it is), or alike but for letter case.
bool SameName(std::string_view key, std::string_view name) {
  return (key.data() == name.data() && key.size() == name.size()) || text_equal_nocase(key, name);
}

}  // namespace

std::ptrdiff_t NameIndex::Look(const Value& members, std::string_view name,
                               const NameTable::Spelling* spelled) const {
  if (m_slots.empty()) {
    // Not indexed: a small object (see Build).
    const std::size_t scanned = std::min<std::size_t>(members.size, kScanned);
    for (std::size_t i = 0; i < scanned; ++i) {
      if (SameName(KeyAt(members, i), name)) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  }
  const std::size_t mask = m_slots.size() - 1;
  const std::size_t hash = spelled ? spelled->hash : text_hash_nocase(name);
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = m_slots[slot];
    if (entry == 0) return -1;
    const std::size_t position = entry - 1;
    if (position < members.size && SameName(KeyAt(members, position), name)) {
      return static_cast<std::ptrdiff_t>(position);
    }
  }
}

void NameIndex::Add(const Value& members, std::size_t position) {
  if (!m_slots.empty() || members.size > kScanned) {  // else still scanned
    if ((m_count + 1) * 2 > m_slots.size()) {
      Build(members);  // grows the table; the new member is indexed with the rest
    } else {
      Place(members, position);
    }
  }
  // A member just added is mostly read or written next.
  m_lastFound = static_cast<std::int32_t>(position);
}

void NameIndex::Place(const Value& members, std::size_t position) {
  const std::size_t mask = m_slots.size() - 1;
  std::size_t slot = text_hash_nocase(KeyAt(members, position)) & mask;
  while (m_slots[slot] != 0) slot = (slot + 1) & mask;
  m_slots[slot] = static_cast<std::uint32_t>(position + 1);
  ++m_count;
}

Value* Attributes::Find(std::string_view name, const NameTable::Spelling* spelled) const {
  if (!members) return nullptr;
  const std::ptrdiff_t position = index.Find(*members, name, spelled);
  return position < 0 ? nullptr : &(*members)[static_cast<std::size_t>(position)];
}

}  // namespace zemodel
