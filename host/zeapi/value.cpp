// The arena and the values that live in it.
#include "value.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "textnum32.h"

namespace zemodel {

namespace {

// Blocks from this size on are backed at once (see Prefault); a request of
// its own size is not, as it may be used only in part.
constexpr std::size_t kPrefaultFrom = 1024 * 1024;
constexpr std::size_t kFirstGrowth = 4;

// Slots of a grown child array of `size` children.
std::size_t Capacity(std::size_t size) { return std::bit_ceil(std::max(size, kFirstGrowth)); }

}  // namespace

void Prefault(void* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (start + page - 1) / page * page;
  const std::uintptr_t to = (start + size) / page * page;
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)size;
#endif
}

void Arena::Lend(char* data, std::size_t size) { m_lent.push_back({data, size}); }

void Arena::Keep(std::string&& text) { m_kept.push_back(std::move(text)); }

void Arena::Adopt(Arena& other) {
  for (auto& block : other.m_blocks) m_blocks.push_back(std::move(block));
  for (auto& text : other.m_kept) m_kept.push_back(std::move(text));
  // What `other` has not used yet (the rest of its block, what was lent to
  // it) is used before new blocks are asked for, the largest last.
  if (other.m_next && other.m_left > 0) other.m_lent.push_back({other.m_next, other.m_left});
  std::sort(other.m_lent.begin(), other.m_lent.end(),
            [](const Lent& a, const Lent& b) { return a.size < b.size; });
  m_lent.insert(m_lent.begin(), other.m_lent.begin(), other.m_lent.end());
  other.m_blocks.clear();
  other.m_kept.clear();
  other.m_lent.clear();
  other.m_next = nullptr;
  other.m_left = 0;
}

void* Arena::AllocateInNewBlock(std::size_t size, std::size_t alignment) {
  for (auto lent = m_lent.rbegin(); lent != m_lent.rend(); ++lent) {
    if (lent->size < size + alignment) continue;
    m_next = lent->data;
    m_left = lent->size;
    m_lent.erase(std::next(lent).base());
    return Allocate(size, alignment);
  }
  // Blocks double up to a limit, so a small project costs little and a
  // large one few blocks; a request larger than a block gets its own.
  const std::size_t blockSize = std::max(m_blockSize, size + alignment);
  m_blocks.emplace_back(new char[blockSize]);
  m_next = m_blocks.back().get();
  if (blockSize == m_blockSize && blockSize >= kPrefaultFrom) Prefault(m_next, blockSize);
  m_left = blockSize;
  if (m_blockSize < m_largestBlock) m_blockSize *= 2;
  return Allocate(size, alignment);
}

std::string_view Arena::Copy(std::string_view text) {
  char* copy = static_cast<char*>(Allocate(text.size() + 1, 1));
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return {copy, text.size()};
}

void ReadNumberText(Value& value, const char* text, std::size_t length) {
  const char* end = text + length;
  const bool fraction =
      std::find_if(text, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) != end;
  if (!fraction) {
    if (*text == '-') {
      if (std::from_chars(text, end, value.integer).ec == std::errc()) {
        value.type = Type::Integer;
        return;
      }
    } else if (std::from_chars(text, end, value.whole).ec == std::errc()) {
      value.type = Type::Unsigned;
      return;
    }
  }
  value.type = Type::Float;
  if (std::from_chars(text, end, value.real).ec != std::errc()) {
    // Out of a double's range: what strtod makes of it (an infinity or
    // zero). The text itself is written back unchanged.
    value.real = std::strtod(std::string(text, length).c_str(), nullptr);
  }
}

namespace {

// The facet texts: written under the table's lock, each before the count
// that publishes it, and never changed or freed, so that reading one below
// the count needs no lock. Made constant at load time, so that a read finds
// them with no guard of a first use.
constinit std::atomic<std::uint32_t> g_facetCount{1};  // 0 is no facet
constinit std::string_view g_facetTexts[Value::kMaxFacet + 1];

// The texts' numbers and their room: kept under the lock.
struct FacetTable {
  std::mutex lock;
  std::unordered_map<std::string_view, std::uint32_t> numbers;
  std::deque<std::string> kept;
};

FacetTable& Facets() {
  static FacetTable* const table = new FacetTable();  // lives until the process ends
  return *table;
}

std::string_view PublishedFacet(std::uint32_t number) {
  return number < g_facetCount.load(std::memory_order_acquire) ? g_facetTexts[number]
                                                               : std::string_view();
}

}  // namespace

std::uint32_t FacetNumber(std::string_view text) {
  // A text's number never changes once given, so each thread keeps the
  // last few it was given and asks the table, under its lock, only for
  // others. They are kept by the text's size and first and last letter.
  struct Recent {
    std::string_view text;
    std::uint32_t number = 0;
  };
  constexpr std::size_t kRecent = 8;
  thread_local std::array<Recent, kRecent> recents;
  const std::size_t slot = text.empty()
                               ? 0
                               : (text.size() * 31 + static_cast<unsigned char>(text.front()) * 7 +
                                  static_cast<unsigned char>(text.back())) %
                                     kRecent;
  Recent& recent = recents[slot];
  if (recent.number != 0 && recent.text == text) return recent.number;
  FacetTable& table = Facets();
  const std::lock_guard<std::mutex> guard(table.lock);
  const auto found = table.numbers.find(text);
  if (found != table.numbers.end()) {
    recent = {found->first, found->second};
    return found->second;
  }
  const std::uint32_t number = g_facetCount.load(std::memory_order_relaxed);
  if (number > Value::kMaxFacet) return 0;
  const std::string& copy = table.kept.emplace_back(text);
  g_facetTexts[number] = copy;
  table.numbers.emplace(copy, number);
  g_facetCount.store(number + 1, std::memory_order_release);
  recent = {copy, number};
  return number;
}

std::string_view FacetNumberText(std::uint32_t number) { return PublishedFacet(number); }

std::string_view Value::FacetText(Facet facet) const {
  const std::uint32_t number = FacetOf(facet);
  return number ? PublishedFacet(number) : std::string_view();
}

Value* Value::Find(std::string_view key) const {
  if (type != Type::Object) return nullptr;
  // Of a key given twice the last one counts, as JSON readers commonly have it.
  for (std::uint32_t i = size; i-- > 0;) {
    if (items[i]->Key() == key) return items[i];
  }
  return nullptr;
}

Value& ValueStore::NewValue() {
  Value& value = *new (m_arena.Allocate(sizeof(Value), alignof(Value))) Value();
  if (m_keeping) value.flags = Value::kAdded;
  return value;
}

void ValueStore::KeepAsLoaded() { m_keeping = true; }

namespace {

// The slot of `name` in an open addressing table of names (a power of two
// slots, at most half full), or the free slot where it goes.
std::size_t NameSlot(const std::vector<std::string_view>& names, std::string_view name) {
  const std::size_t mask = names.size() - 1;
  std::size_t slot = std::hash<std::string_view>()(name) & mask;
  while (!names[slot].empty() && names[slot] != name) slot = (slot + 1) & mask;
  return slot;
}

// Makes room for one name more in such a table: half full at most, it
// doubles and is filled again.
void MakeRoom(std::vector<std::string_view>& names, std::size_t count) {
  if (count * 2 < names.size()) return;
  std::vector<std::string_view> grown(std::max<std::size_t>(64, names.size() * 2));
  for (const std::string_view known : names) {
    if (!known.empty()) grown[NameSlot(grown, known)] = known;
  }
  names.swap(grown);
}

}  // namespace

char* NameTable::NewName(std::size_t size) {
  const std::size_t bytes = (sizeof(Header) + size + 1 + 7) & ~std::size_t{7};
  if (bytes > m_left) {
    const std::size_t count = m_partCount.load(std::memory_order_relaxed);
    if (count == kParts) return nullptr;
    const std::size_t partSize = std::max(m_partSize, bytes);
    m_partSize = std::min<std::size_t>(m_partSize * 2, 1 << 20);
    // Zeroed: Spelled reads the bytes before any address of a part.
    m_owned.push_back(std::make_unique<char[]>(partSize));
    m_next = m_owned.back().get();
    m_left = partSize;
    m_parts[count] = Part{m_next, m_next + partSize};
    m_partCount.store(count + 1, std::memory_order_release);
  }
  char* header = m_next;
  m_next += bytes;
  m_left -= bytes;
  return header;
}

std::string_view NameTable::Intern(std::string_view name) {
  const std::lock_guard<std::mutex> guard(m_lock);
  MakeRoom(m_names, m_count);
  std::string_view& slot = m_names[NameSlot(m_names, name)];
  if (!slot.empty()) return slot;
  if (char* header = NewName(name.size())) {
    char* text = header + sizeof(Header);
    if (!name.empty()) std::memcpy(text, name.data(), name.size());
    text[name.size()] = '\0';
    new (header) Header{text, Spelling{text_hash_nocase(name), name.size()}};
    slot = {text, name.size()};
  } else if (name.size() < Value::kLongKey) {
    slot = m_arena.Copy(name);
  } else {
    const std::uint64_t length = name.size();
    char* header = static_cast<char*>(m_arena.Allocate(sizeof length + name.size() + 1, 1));
    std::memcpy(header, &length, sizeof length);
    std::memcpy(header + sizeof length, name.data(), name.size());
    header[sizeof length + name.size()] = '\0';
    slot = {header + sizeof length, name.size()};
  }
  ++m_count;
  return slot;
}

std::string_view ValueStore::Name(std::string_view name) {
  if (name.empty()) return "";
  std::string_view& recent =
      m_recentNames[(name.size() * 31 + static_cast<unsigned char>(name.front()) * 7 +
                     static_cast<unsigned char>(name.back())) &
                    255];
  if (recent == name) return recent;
  MakeRoom(m_names, m_nameCount);
  std::string_view& slot = m_names[NameSlot(m_names, name)];
  if (slot.empty()) {
    slot = m_shared.Intern(name);
    ++m_nameCount;
  }
  return recent = slot;
}

namespace {

// The slot of an address in a table of mask + 1 (a power of two) slots.
// Values lie at regular strides, which a multiplication alone can fold
// onto few slots: the address is mixed in full (SplitMix64's finaliser).
std::size_t SlotOf(const Value* value, std::size_t mask) {
  std::uint64_t h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(value));
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::size_t>(h ^ (h >> 31)) & mask;
}

}  // namespace

namespace {

// The state as loaded of a kKeptHere value, just before its slots.
const Value& KeptHere(const Value& value) {
  return reinterpret_cast<const Value*>(value.items)[-1];
}

}  // namespace

void ValueStore::Keep(Value& value) {
  if (!MustKeep(value)) return;
  Record(value, value);
  ++m_keptCount;
}

void ValueStore::KeepAside(Value& value) {
  if (!(value.flags & Value::kKeptHere)) return Keep(value);
  Record(value, KeptHere(value));
  value.flags &= static_cast<std::uint8_t>(~Value::kKeptHere);
}

void ValueStore::Record(Value& value, const Value& state) {
  Value& kept = m_asLoaded.emplace_back(&value, state).second;
  if (kept.flags & Value::kOldNumber) {
    ReadNumberText(kept, kept.textData, kept.textSize);
    kept.flags &= static_cast<std::uint8_t>(~Value::kOldNumber);
  }
  value.flags |= Value::kKept;
  if (m_asLoaded.size() * 2 <= m_slots.size()) {
    Index(static_cast<std::uint32_t>(m_asLoaded.size() - 1));
    return;
  }
  // Half full at most: the table doubles and is filled again.
  m_slots.assign(std::max<std::size_t>(1024, m_slots.size() * 2), 0);
  for (std::uint32_t i = 0; i < m_asLoaded.size(); ++i) Index(i);
}

Value** ValueStore::NewSlots(Value& container, std::size_t capacity, std::size_t count) {
  const bool keepNow = MustKeep(container);
  const std::size_t header = keepNow || (container.flags & Value::kKeptHere) ? sizeof(Value) : 0;
  char* block =
      static_cast<char*>(m_arena.Allocate(header + capacity * sizeof(Value*), alignof(Value)));
  if (header) new (block) Value(keepNow ? container : KeptHere(container));
  auto** items = reinterpret_cast<Value**>(block + header);
  if (count > 0) std::memcpy(items, container.items, count * sizeof(Value*));
  if (keepNow) {
    container.flags |= Value::kKeptHere;
    ++m_keptCount;
  }
  return items;
}

void ValueStore::Index(std::uint32_t position) {
  const std::size_t mask = m_slots.size() - 1;
  std::size_t slot = SlotOf(m_asLoaded[position].first, mask);
  while (m_slots[slot] != 0) slot = (slot + 1) & mask;
  m_slots[slot] = position + 1;
}

const Value& ValueStore::AsLoaded(const Value& value, Value& scratch) const {
  if (!(value.flags & Value::kOldNumber) || (value.flags & Value::kKept)) return AsLoaded(value);
  scratch = value;
  ReadNumberText(scratch, value.textData, value.textSize);
  scratch.flags &= static_cast<std::uint8_t>(~Value::kOldNumber);
  return scratch;
}

const Value& ValueStore::AsLoaded(const Value& value) const {
  if (value.flags & Value::kKeptHere) return KeptHere(value);
  if (!(value.flags & Value::kKept)) return value;
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t slot = SlotOf(&value, mask); m_slots[slot] != 0; slot = (slot + 1) & mask) {
    const auto& kept = m_asLoaded[m_slots[slot] - 1];
    if (kept.first == &value) return kept.second;
  }
  return value;
}

void ValueStore::Expand(Value& value) {
  if (value.type != Type::Measure) return;
  const Value number = value.MeasureNumber();
  const std::uint32_t units = value.FacetOf(Value::Facet::Units);
  const std::uint32_t currency = value.FacetOf(Value::Facet::Currency);
  SetEmpty(value, Type::Object);
  SetCopy(Append(value, "value"), number);
  // Facet texts live as long as the process: the members share them.
  const auto text = [&](std::string_view key, std::uint32_t facet) {
    Value& member = Append(value, key);
    member.type = Type::String;
    const std::string_view shared = FacetNumberText(facet);
    member.textData = shared.data();
    member.textSize = static_cast<std::uint32_t>(shared.size());
  };
  if (units) text("units", units);
  if (currency) text("currency", currency);
}

void ValueStore::SetMeasureNumber(Value& measure, const Value& number) {
  const Value old = measure.MeasureNumber();
  if (old.type == number.type && std::memcmp(&old.whole, &number.whole, sizeof old.whole) == 0) {
    return;
  }
  Keep(measure);
  const std::uint32_t units = measure.FacetOf(Value::Facet::Units);
  const std::uint32_t currency = measure.FacetOf(Value::Facet::Currency);
  std::memcpy(&measure.whole, &number.whole, sizeof measure.whole);
  measure.textData = "";
  measure.SetMeasure(number.type, 0, units, currency);
}

bool ValueStore::SetMeasureFacet(Value& measure, Value::Facet facet, std::string_view text,
                                 bool remove) {
  const bool units = facet == Value::Facet::Units;
  // Units added to a number with a currency go after it, as a member
  // appended would: only the object keeps that order.
  if (units && !remove && !measure.FacetOf(facet) && measure.FacetOf(Value::Facet::Currency)) {
    return false;
  }
  std::uint32_t number = 0;
  if (!remove && (number = FacetNumber(text)) == 0) return false;
  if (measure.FacetOf(facet) == number) return true;
  Keep(measure);
  const Value old = measure.MeasureNumber();
  measure.SetMeasure(old.type, old.textSize, units ? number : measure.FacetOf(Value::Facet::Units),
                     units ? measure.FacetOf(Value::Facet::Currency) : number);
  return true;
}

Value& ValueStore::Member(Value& object, std::string_view key) {
  Expand(object);
  if (Value* found = object.Find(key)) return *found;
  return Append(object, key);
}

Value& ValueStore::Append(Value& container, std::string_view key) {
  // Appending writes past the kept size only, or into new slots, so the
  // kept state's children stay as they were.
  Expand(container);
  Value& child = NewValue();
  if (container.type == Type::Object) {
    child.SetKey(Name(key));
  }
  const std::size_t size = container.size;
  const bool full = !(container.flags & Value::kGrown) || size == Capacity(size);
  if (full && (container.flags & Value::kSpare)) {
    Keep(container);
    container.flags &= static_cast<std::uint8_t>(~Value::kSpare);
  } else if (full) {
    // The old slots stay in the arena unused: children are never moved,
    // only the list of pointers to them.
    container.items = NewSlots(container, Capacity(size + 1), size);
    container.flags |= Value::kGrown;
  } else {
    Keep(container);
  }
  container.items[size] = &child;
  container.size = static_cast<std::uint32_t>(size + 1);
  return child;
}

void ValueStore::Remove(Value& container, std::size_t position) {
  Expand(container);
  if (position >= container.size) return;
  if ((m_keeping && !(container.flags & Value::kAdded)) ||
      (container.flags & (Value::kKept | Value::kKeptHere))) {
    // The kept state may share these slots (or will, once the change is
    // kept): the children move in a copy.
    container.items = NewSlots(container, container.size, container.size);
    container.flags &= static_cast<std::uint8_t>(~(Value::kGrown | Value::kSpare));
  }
  std::memmove(container.items + position, container.items + position + 1,
               (container.size - position - 1) * sizeof(Value*));
  --container.size;
  // A grown array may now hold more slots than bit_ceil(size) says; that is
  // safe, it only grows again sooner.
}

void ValueStore::Reset(Value& value) {
  value.type = Type::Integer;
  value.integer = 0;
  value.textData = "";
  value.textSize = 0;
  value.flags &= static_cast<std::uint8_t>(
      ~(Value::kRawText | Value::kGrown | Value::kOldNumber | Value::kKeptHere | Value::kSpare));
  value.size = 0;
}

template <typename Set>
void ValueStore::SetNumber(Value& value, bool same, Set set) {
  // A number read from the file (or one already flagged) keeps its file
  // text for its state as loaded: millions of these change in a job. A
  // whole number read without its text (the loader keeps none) is given
  // one first.
  const bool loaded = m_keeping && !(value.flags & (Value::kKept | Value::kAdded));
  if (loaded && !(value.flags & Value::kOldNumber) && value.textSize == 0 &&
      (value.type == Type::Integer || value.type == Type::Unsigned)) {
    char digits[24];
    const auto written = value.type == Type::Integer
                             ? std::to_chars(digits, digits + sizeof digits, value.integer)
                             : std::to_chars(digits, digits + sizeof digits, value.whole);
    const std::string_view text =
        m_arena.Copy({digits, static_cast<std::size_t>(written.ptr - digits)});
    value.textData = text.data();
    value.textSize = static_cast<std::uint32_t>(text.size());
  }
  const bool fromFile =
      loaded && ((value.flags & Value::kOldNumber) || (value.IsNumber() && value.textSize));
  if (!fromFile) {
    if (!same) KeepAside(value);
    Reset(value);
    set();
    return;
  }
  const char* text = value.textData;
  const std::uint32_t size = value.textSize;
  Reset(value);
  set();
  value.textData = text;
  value.textSize = size;
  value.flags |= Value::kOldNumber;
}

void ValueStore::SetInteger(Value& value, std::int64_t number) {
  SetNumber(value, value.type == Type::Integer && value.integer == number,
            [&] { value.integer = number; });
}

void ValueStore::SetFloat(Value& value, double number) {
  SetNumber(value,
            value.type == Type::Float && std::memcmp(&value.real, &number, sizeof number) == 0,
            [&] {
              value.type = Type::Float;
              value.real = number;
            });
}

void ValueStore::SetString(Value& value, std::string_view text) {
  // The same text, spelt without escapes in the file: it is written the
  // same either way, so it needs no copy (a job sets units to the units
  // they are, a million times).
  if (value.type == Type::String && !(value.flags & Value::kRawText) && value.Text() == text) {
    return;
  }
  if (value.type != Type::String || value.Text() != text) KeepAside(value);
  const std::string_view copy = m_arena.Copy(text);
  Reset(value);
  value.type = Type::String;
  value.textData = copy.data();
  value.textSize = static_cast<std::uint32_t>(copy.size());
}

void ValueStore::SetEmpty(Value& value, Type container) {
  KeepAside(value);
  Reset(value);
  value.type = container;
  value.items = nullptr;
}

void ValueStore::SetCopy(Value& value, const Value& source) {
  const char* keyData = value.keyData;
  const std::uint16_t keySize = value.keySize;
  KeepAside(value);
  const std::uint8_t ownFlags = value.flags & (Value::kRawKey | Value::kKept | Value::kAdded);
  value = source;
  value.keyData = keyData;
  value.keySize = keySize;
  if (source.flags & Value::kOldNumber) {
    // Its text is another value's file text, no longer its own.
    value.textData = "";
    value.textSize = 0;
  }
  // A text copied from elsewhere is written from its own (decoded) text.
  value.flags = static_cast<std::uint8_t>(
      (source.flags & ~(Value::kRawKey | Value::kRawText | Value::kGrown | Value::kSpare |
                        Value::kKept | Value::kAdded | Value::kOldNumber | Value::kKeptHere)) |
      ownFlags);
}

void ValueStore::SetChildren(Value& container, Value* const* children, std::size_t count,
                             bool spare) {
  KeepAside(container);
  container.size = static_cast<std::uint32_t>(count);
  container.items = nullptr;
  container.flags &= static_cast<std::uint8_t>(~(Value::kGrown | Value::kSpare));
  if (count == 0) return;
  container.items = static_cast<Value**>(
      m_arena.Allocate((count + (spare ? 1 : 0)) * sizeof(Value*), alignof(Value*)));
  if (spare) container.flags |= Value::kSpare;
  std::memcpy(container.items, children, count * sizeof(Value*));
}

}  // namespace zemodel
