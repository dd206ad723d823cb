// The JSON values of an open project: compact, owned by the document, and
// never moved.
//
// Every value lives in the document's arena from the load until the
// document is closed; writes change a value in place or add new values, and
// never move or free an existing one. A handle, a name view or a child
// pointer taken at any time therefore stays valid as long as the project is
// open, whatever is added, set or deleted afterwards.
//
// Texts live in the arena, each followed by a NUL, so names can be handed
// out as C strings; a member name is kept once for all the members that
// spell it alike. Numbers keep the text they were read with, so that a
// number the job does not change is written back exactly as it was read
// ("1.50" stays "1.50"). Nothing points into the file's text once loaded.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace zemodel {

// Asks the system to back the whole pages of [data, data + size) now, in one
// call, rather than by one fault per page as each is first written (a
// large load writes some 100,000 fresh pages). Only a hint: where the
// system cannot, the pages come as they are written.
void Prefault(void* data, std::size_t size);

// Bump allocation in blocks that are freed only with the arena.
class Arena {
 public:
  // Blocks double in size up to `largestBlock` (a thread's arena of a load
  // keeps them small: its last block is mostly left unused).
  explicit Arena(std::size_t largestBlock = 8 * 1024 * 1024) : m_largestBlock(largestBlock) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // `alignment` is a power of two.
  void* Allocate(std::size_t size, std::size_t alignment) {
    const std::size_t padding = (0 - reinterpret_cast<std::uintptr_t>(m_next)) & (alignment - 1);
    if (!m_next || padding + size > m_left) return AllocateInNewBlock(size, alignment);
    char* start = m_next + padding;
    m_next = start + size;
    m_left -= padding + size;
    return start;
  }
  // A copy of `text` followed by a NUL.
  std::string_view Copy(std::string_view text);

  // [data, data + size), memory of no further use to its owner, is used
  // before new blocks are asked for (its pages are in memory already). It
  // must stay until the arena goes: see Keep.
  void Lend(char* data, std::size_t size);
  // `text` lives as long as the arena (the text parts of it were lent from).
  void Keep(std::string&& text);
  // What `other` holds lives as long as this arena (and no longer with
  // `other`): the values a thread of the load made in an arena of its own.
  void Adopt(Arena& other);

 private:
  struct Lent {
    char* data;
    std::size_t size;
  };
  void* AllocateInNewBlock(std::size_t size, std::size_t alignment);

  std::vector<Lent> m_lent;
  std::vector<std::string> m_kept;
  std::vector<std::unique_ptr<char[]>> m_blocks;
  char* m_next = nullptr;
  std::size_t m_left = 0;
  std::size_t m_blockSize = 64 * 1024;
  std::size_t m_largestBlock;
};

enum class Type : std::uint8_t {
  Null,
  False,
  True,
  Integer,
  Unsigned,
  Float,
  String,
  Array,
  Object,
  // An attribute's number object of the common shape, {"value": <number>}
  // with "units" and then "currency" texts or either or neither, in these
  // names and this order, held in the one value (see Value): the file
  // spells a million of them, and three values and their slots each would
  // take some 120 bytes rather than 32. It reads, views and saves as the
  // object it stands for; ValueStore::Expand makes it that object.
  Measure
};

struct Value {
  // Set in `flags`.
  static constexpr std::uint8_t kRawKey = 1;   // the key's file text has escapes
  static constexpr std::uint8_t kRawText = 2;  // the string's file text has escapes
  static constexpr std::uint8_t kGrown = 4;    // `items` holds bit_ceil(size) slots
  static constexpr std::uint8_t kKept = 8;     // its state as loaded is in the store's record
  static constexpr std::uint8_t kAdded = 16;   // made after the load: it has no state as loaded
  // A number of the file set to another number: its text is the file's
  // (not written) and tells its state as loaded, so that none is kept.
  static constexpr std::uint8_t kOldNumber = 32;
  // An object or array whose state as loaded is the value just before its
  // slots (the store keeps it there when it first gives it new slots, to
  // append or remove a child), rather than in the store's record.
  static constexpr std::uint8_t kKeptHere = 64;
  // `items` holds one slot more than `size`: an attributes object as loaded
  // has room for the one attribute a job most often adds to each.
  static constexpr std::uint8_t kSpare = 128;

  // A name of this many characters or more keeps its size in the eight
  // bytes before keyData (ValueStore::Name puts it there), so that the
  // common short name takes two bytes of every value.
  static constexpr std::uint16_t kLongKey = 0xFFFF;

  const char* keyData = "";   // the member's name, when the value is an object member
  const char* textData = "";  // a string's text; a number's text in the file (empty: none)
  union {
    std::int64_t integer = 0;
    std::uint64_t whole;
    double real;
    Value** items;  // members or elements
  };
  // An object or array has no text: one field holds either.
  union {
    std::uint32_t textSize = 0;
    std::uint32_t size;  // members or elements
  };
  std::uint16_t keySize = 0;  // kLongKey: see above
  Type type = Type::Null;
  std::uint8_t flags = 0;

  std::string_view Key() const {
    if (keySize != kLongKey) return {keyData, keySize};
    std::uint64_t length = 0;
    std::memcpy(&length, keyData - sizeof length, sizeof length);
    return {keyData, static_cast<std::size_t>(length)};
  }
  // Makes `name`, a text that ValueStore::Name gave, the member's name.
  void SetKey(std::string_view name) {
    keyData = name.data();
    keySize = name.size() < kLongKey ? static_cast<std::uint16_t>(name.size()) : kLongKey;
  }
  std::string_view Text() const {
    return {textData, IsStructured() || type == Type::Measure ? 0 : textSize};
  }
  const char* CStr() const { return textData; }

  bool IsNumber() const {
    return type == Type::Integer || type == Type::Unsigned || type == Type::Float;
  }
  bool IsString() const { return type == Type::String; }
  bool IsObject() const { return type == Type::Object; }
  bool IsArray() const { return type == Type::Array; }
  bool IsStructured() const { return IsObject() || IsArray(); }
  double Number() const {
    switch (type) {
      case Type::Integer:
        return static_cast<double>(integer);
      case Type::Unsigned:
        return static_cast<double>(whole);
      case Type::Float:
        return real;
      default:
        return 0;
    }
  }

  Value* const* begin() const { return IsStructured() ? items : nullptr; }
  Value* const* end() const { return IsStructured() ? items + size : nullptr; }
  Value& operator[](std::size_t position) const { return *items[position]; }

  // A Measure keeps its number in the union and the number's file text in
  // textData (empty once set: then written in the shortest form), and
  // packs into textSize the text's length, the number's type and the
  // units' and the currency's texts, each the store's facet number of its
  // text (FacetNumber; 0: the member is absent).
  static constexpr std::uint32_t kMaxMeasureText = 255;
  static constexpr std::uint32_t kFacetBits = 11;
  static constexpr std::uint32_t kMaxFacet = (1u << kFacetBits) - 1;
  enum class Facet : std::uint8_t { Units, Currency };
  // The number alone, as a value of its own (no key).
  Value MeasureNumber() const {
    Value number = *this;  // the union's bits, whichever member holds them
    const std::uint32_t typeBits = textSize >> 8 & 3;
    number.type = typeBits == 0 ? Type::Integer : typeBits == 1 ? Type::Unsigned : Type::Float;
    number.textSize = textSize & kMaxMeasureText;
    number.keyData = "";
    number.keySize = 0;
    number.flags = 0;
    return number;
  }
  std::uint32_t FacetOf(Facet facet) const {
    return textSize >> (facet == Facet::Units ? 10 : 10 + kFacetBits) & kMaxFacet;
  }
  // The text of a Measure's units or currency; empty when it has none.
  std::string_view FacetText(Facet facet) const;
  // Packs a number of `numberType` with a file text of `textLength` bytes
  // (at most kMaxMeasureText) and the facets into a Measure.
  void SetMeasure(Type numberType, std::uint32_t textLength, std::uint32_t units,
                  std::uint32_t currency) {
    const std::uint32_t typeBits = numberType == Type::Integer    ? 0u
                                   : numberType == Type::Unsigned ? 1u
                                                                  : 2u;
    type = Type::Measure;
    textSize = textLength | typeBits << 8 | units << 10 | currency << (10 + kFacetBits);
  }
  // The member of that exact name (the last, should it repeat), or null
  // (null too for a value that is not an object).
  Value* Find(std::string_view key) const;
};

static_assert(sizeof(Value) == 32, "millions of values: a few bytes more of each add megabytes");

// The units and currency texts that Measures hold by number, one table for
// every project of the process (projects spell a few dozen units and
// currencies): the number of a text, the same for a text given again, or 0
// when the table holds Value::kMaxFacet texts already (a value then stays
// an object). Safe to call from any thread.
std::uint32_t FacetNumber(std::string_view text);
// The text of a facet number other than 0.
std::string_view FacetNumberText(std::uint32_t number);

// Makes `value` the number of the JSON number text, typed as JSON parsers
// hold numbers: unsigned when a whole number is not negative, signed when
// negative, a double when too large for either or written with a fraction
// or an exponent. Its text and flags are left as they are.
void ReadNumberText(Value& value, const char* text, std::size_t length);

// The member names of a document, each spelling kept once as a text
// followed by a NUL (and preceded by its size when it is long, see
// Value::kLongKey), so that names are alike exactly when their addresses
// are. Safe to call from any thread: the stores of a load's threads share
// their document's table (each store keeps the names it has found in front
// of it, so the lock is taken once a name and a store).
//
// A caller that looks a name up again and again (a pass asks every object
// for the same attributes) may take its spelling from the table: a lookup
// given that text knows it by its address, with its size and its hash, and
// tells it from a member's name by address first.
class NameTable {
 public:
  std::string_view Intern(std::string_view name);

  // What the table knows of a text it gave (`text` is the first byte of a
  // name Intern returned); null for any other address, one into a name
  // included.
  struct Spelling {
    std::size_t hash;  // text_hash_nocase of the text
    std::size_t size;
  };
  const Spelling* Spelled(const char* text) const {
    // A name's text follows its header at an address of eight.
    if (reinterpret_cast<std::uintptr_t>(text) % alignof(Header) != 0) return nullptr;
    const std::size_t count = m_partCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i) {
      const Part& part = m_parts[i];
      if (text < part.begin + sizeof(Header) || text >= part.end) continue;
      // Any bytes of the part are read as an address; only a name's header
      // holds its own text's.
      const char* start = nullptr;
      std::memcpy(&start, text - sizeof(Header), sizeof start);
      if (start != text) return nullptr;
      return &std::launder(reinterpret_cast<const Header*>(text - sizeof(Header)))->spelling;
    }
    return nullptr;
  }

 private:
  // Before each name of a part: the address of its text (which tells a
  // name's start from any other address within the part), its hash and
  // its size, last, where Value::Key finds the size of a long name.
  struct Header {
    const char* text;
    Spelling spelling;
  };
  static_assert(sizeof(Header) == 24 && alignof(Header) == 8);
  // The parts names are written in, their bounds kept so that Spelled can
  // tell an address of the table without the lock: a part's bounds are
  // set before the count that makes them seen.
  struct Part {
    const char* begin;
    const char* end;
  };
  static constexpr std::size_t kParts = 32;
  char* NewName(std::size_t size);

  std::mutex m_lock;
  Arena m_arena;  // the names once kParts parts are full (not spelled then)
  std::vector<std::unique_ptr<char[]>> m_owned;
  std::array<Part, kParts> m_parts{};
  std::atomic<std::size_t> m_partCount{0};
  char* m_next = nullptr;
  std::size_t m_left = 0;
  std::size_t m_partSize = 4096;
  std::vector<std::string_view> m_names;  // by open addressing (empty: a free slot)
  std::size_t m_count = 0;
};

// Makes new values and changes existing ones; every value it makes lives in
// `arena`, and its member names in `names`. One thread at a time uses a
// store; the threads of a load each have their own.
class ValueStore {
 public:
  ValueStore(Arena& arena, NameTable& names) : m_arena(arena), m_shared(names) {}

  Value& NewValue();
  // The member name as a text of the arena followed by a NUL (and preceded
  // by its size when it is long, see Value::kLongKey); a name given again
  // gets the same text (a project spells a few dozen names millions of
  // times).
  std::string_view Name(std::string_view name);
  // The member `key` of `object`, added at its end (as null) when missing.
  Value& Member(Value& object, std::string_view key);
  // Appends a new null value to an object (under `key`) or an array.
  Value& Append(Value& container, std::string_view key);
  void Remove(Value& container, std::size_t position);

  // These keep the value's key and place, and drop its file text. A value
  // set to what it holds (same type, same number or text) is not kept as
  // loaded: it reads the same either way.
  void SetInteger(Value& value, std::int64_t number);
  void SetFloat(Value& value, double number);
  void SetString(Value& value, std::string_view text);
  void SetEmpty(Value& value, Type container);  // an empty object or array
  // Makes `value` hold what `source` holds (children are shared, not
  // copied), keeping its own key.
  void SetCopy(Value& value, const Value& source);

  // Gives `container` exactly these children (used by the loader), with
  // room for one more when `spare`.
  void SetChildren(Value& container, Value* const* children, std::size_t count, bool spare = false);

  // A Measure becomes the object it stands for, in its place and with its
  // key (a value of any other type stays as it is).
  void Expand(Value& value);
  // Sets a Measure's number (`number` a number without text) and keeps its
  // facets. A number the same as the one it holds keeps its file text.
  void SetMeasureNumber(Value& measure, const Value& number);
  // Sets (or with an empty `text` and `remove`, removes) a Measure's units
  // or currency. False, with nothing changed, when the process can hold no
  // new facet text, or for units added after a currency (the caller then
  // expands the value).
  bool SetMeasureFacet(Value& measure, Value::Facet facet, std::string_view text, bool remove);

  // From now on the first change to a value keeps its state as it is (the
  // state as loaded, when called after the load), and values made from now
  // on are marked as added.
  void KeepAsLoaded();
  // From now on no change keeps the value's state (what is kept stays), and
  // values made are no longer marked as added.
  void StopKeeping() { m_keeping = false; }
  // A value as it was when KeepAsLoaded was called: the value itself while
  // unchanged. Its children are read through AsLoaded again. Not for an
  // added value.
  const Value& AsLoaded(const Value& value) const;
  // The same, for a value of any flags: a number flagged kOldNumber is read
  // from its text into `scratch`.
  const Value& AsLoaded(const Value& value, Value& scratch) const;
  // Grows with each value kept: a state read before is still right while
  // this has not changed.
  std::size_t KeptCount() const { return m_keptCount; }

 private:
  bool MustKeep(const Value& value) const {
    return m_keeping && !(value.flags & (Value::kKept | Value::kAdded | Value::kKeptHere));
  }
  // Records the value's state in the record, unless it is kept already.
  void Keep(Value& value);
  // The same before a change that drops the value's slots: a state kept
  // with them moves to the record.
  void KeepAside(Value& value);
  void Record(Value& value, const Value& state);
  // New slots for `capacity` children of `container`, holding its first
  // `count` children, after its state as loaded where that is to be kept
  // (or already is kept) with its slots.
  Value** NewSlots(Value& container, std::size_t capacity, std::size_t count);
  // Makes `value` an integer 0 without a file text, keeping its key.
  static void Reset(Value& value);
  // Sets a number, keeping the file text of a loaded number as kOldNumber.
  template <typename Set>
  void SetNumber(Value& value, bool same, Set set);
  void Index(std::uint32_t position);

  Arena& m_arena;
  NameTable& m_shared;
  bool m_keeping = false;
  // The names this store was given (the shared table's texts), by open
  // addressing (an empty view: a free slot).
  std::vector<std::string_view> m_names;
  std::size_t m_nameCount = 0;
  // The name last found for each of a few hundred (size, first and last
  // letter) keys, looked at before the table: names repeat in runs.
  std::string_view m_recentNames[256];
  // Each kept value with its state before its first change (in blocks: a
  // job keeps millions, and a vector would copy them all as it grows), and
  // an open addressing table of positions in it (+1; 0 is a free slot) by
  // address.
  std::deque<std::pair<const Value*, Value>> m_asLoaded;
  std::vector<std::uint32_t> m_slots;
  std::size_t m_keptCount = 0;  // values kept, in the record or with their slots
};

}  // namespace zemodel
