// Case-insensitive lookup of the members of a JSON object.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model.h"
#include "textnum32.h"

namespace zemodel {

namespace {

// Eight bytes with their ASCII capitals lowered, all at once: a byte whose
// low seven bits lie in 'A' ... 'Z' and whose high bit is clear gains 0x20;
// other bytes stay as they are.
std::uint64_t FoldedWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low = word & ~kHigh;
  const std::uint64_t fromA = low + kOnes * (0x80 - 'A');        // high bit: at least 'A'
  const std::uint64_t beyondZ = low + kOnes * (0x80 - 'Z' - 1);  // high bit: beyond 'Z'
  return word | (((fromA ^ beyondZ) & ~word & kHigh) >> 2);
}

// A hash of the case-folded bytes, eight at a time; the low bits, which
// pick the slot, are mixed from all of them.
std::uint64_t FoldedHash(std::string_view text) {
  constexpr std::uint64_t kPrime = 0x9e3779b97f4a7c15ull;
  std::uint64_t hash = text.size() * kPrime;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    hash = (hash ^ FoldedWord(word)) * kPrime;
    hash ^= hash >> 29;
  }
  if (i < text.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, text.size() - i);
    hash = (hash ^ FoldedWord(word)) * kPrime;
  }
  hash ^= hash >> 32;
  hash *= 0xd6e8feb86659fd93ull;
  return hash ^ (hash >> 29);
}

std::string_view KeyAt(const Value& members, std::size_t position) {
  return members[position].Key();
}

// EqualsNoCase, with the lengths, which mostly differ, compared here.
inline bool SameLengthNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && EqualsNoCase(a, b);
}

// Objects of up to this many members are scanned rather than indexed: as
// fast, and no table to keep.
constexpr std::size_t kScanned = 8;

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Names are mostly spelled alike, or differ from their first letter:
  // those are told before the letters are folded one by one.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  if (FoldCase(a.front()) != FoldCase(b.front())) return false;
  return std::memcmp(a.data(), b.data(), a.size()) == 0 || text_compare_nocase(a, b) == 0;
}

std::ptrdiff_t NameIndex::Build(const Value& members) {
  m_lastFound = -1;
  m_slots.clear();
  m_count = 0;
  std::ptrdiff_t repeated = -1;
  if (members.size <= kScanned) {
    for (std::size_t i = 1; i < members.size && repeated < 0; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (EqualsNoCase(KeyAt(members, j), KeyAt(members, i))) {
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

std::ptrdiff_t NameIndex::Find(const Value& members, std::string_view name) const {
  // The member found last, asked for by its very spelling, is the one the
  // name finds: its position was what the lookup gave, and positions only
  // move in Build.
  if (m_lastFound >= 0 && static_cast<std::size_t>(m_lastFound) < members.size &&
      KeyAt(members, static_cast<std::size_t>(m_lastFound)) == name) {
    return m_lastFound;
  }
  const std::ptrdiff_t found = Look(members, name);
  if (found >= 0) m_lastFound = found;
  return found;
}

std::ptrdiff_t NameIndex::Look(const Value& members, std::string_view name) const {
  if (m_slots.empty()) {
    // Not indexed: a small object (see Build).
    const std::size_t scanned = std::min<std::size_t>(members.size, kScanned);
    for (std::size_t i = 0; i < scanned; ++i) {
      if (SameLengthNoCase(KeyAt(members, i), name)) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  }
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t slot = FoldedHash(name) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = m_slots[slot];
    if (entry == 0) return -1;
    const std::size_t position = entry - 1;
    if (position < members.size && SameLengthNoCase(KeyAt(members, position), name)) {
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
  m_lastFound = static_cast<std::ptrdiff_t>(position);
}

void NameIndex::Place(const Value& members, std::size_t position) {
  const std::size_t mask = m_slots.size() - 1;
  std::size_t slot = FoldedHash(KeyAt(members, position)) & mask;
  while (m_slots[slot] != 0) slot = (slot + 1) & mask;
  m_slots[slot] = static_cast<std::uint32_t>(position + 1);
  ++m_count;
}

Value* Attributes::Find(std::string_view name) const {
  if (!members) return nullptr;
  const std::ptrdiff_t position = index.Find(*members, name);
  return position < 0 ? nullptr : &(*members)[static_cast<std::size_t>(position)];
}

}  // namespace zemodel
