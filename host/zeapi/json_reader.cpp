// Reading a JSON text into values: simdjson's on-demand parser for the texts
// project files hold (FastReader), RapidJSON's iterative reader for any
// other text and to tell what is wrong, its events turned into values in
// the document's arena.
//
// The reader validates the text (syntax, UTF-8) and hands over each token;
// numbers come as their text (kParseNumbersAsStringsFlag), so they are
// converted here once and keep that text. The children of an open object
// or array wait on one shared stack and are given to their parent, as one
// block of pointers, when it closes.
//
// A large file is read on the CPUs the process may run on: the areas'
// components are found by a scan of the text on all of them (see Outline)
// or, in a text without line breaks, by one thread's walk of the whole,
// and are read in pieces into values of each thread's own (see Pieces).
#include "json_reader.h"

#include "textnum32.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <simdjson.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zemodel {

namespace {

// JSON's blanks between tokens.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where a string token read in the file text ends: just after its closing
// quote. Gives the file text between the quotes.
std::string_view RawString(const char* base, std::size_t end) {
  const std::size_t close = end - 1;
  for (std::size_t p = close; p-- > 0;) {
    if (base[p] != '"') continue;
    std::size_t slashes = 0;
    while (p > slashes && base[p - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 0) return {base + p + 1, close - p - 1};
  }
  return {};
}

// What makes a decoded text one the model cannot hold, or empty: a lone
// surrogate (which RapidJSON decodes without a word, into bytes that are
// not UTF-8) anywhere, and in a name (`isName`) a NUL character too (names
// end at one in the module's buffers, and two would print alike). Both can
// only be spelled with escapes. " in a ..." follows.
std::string UnsoundText(std::string_view text, bool isName) {
  if (isName && text.find('\0') != text.npos) return "a NUL character (\\u0000)";
  for (std::size_t at = text.find('\xED'); at != text.npos; at = text.find('\xED', at + 1)) {
    if (at + 2 >= text.size() || static_cast<unsigned char>(text[at + 1]) < 0xA0) continue;
    const unsigned code = 0xD000u | (static_cast<unsigned char>(text[at + 1]) & 0x3Fu) << 6 |
                          (static_cast<unsigned char>(text[at + 2]) & 0x3Fu);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", code);
    return std::string("a lone surrogate U+") + hex;
  }
  return {};
}

// The first member (in file order) that repeats the exact name of an
// earlier member of its object, or null (`order` is scratch). The members'
// names are the store's texts (ValueStore::Name), one for each spelling, so
// names are alike exactly when their addresses are. Objects of a handful of
// members are compared pair by pair; larger ones through their names
// sorted by address.
const Value* Repeated(Value* const* members, std::size_t count, std::vector<std::size_t>& order) {
  constexpr std::size_t kPairwise = 16;
  if (count <= kPairwise) {
    for (std::size_t i = 1; i < count; ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (members[i]->keyData == members[j]->keyData) return members[i];
      }
    }
    return nullptr;
  }
  order.resize(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = i;
  const auto name = [members](std::size_t at) {
    return reinterpret_cast<std::uintptr_t>(members[at]->keyData);
  };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return name(a) < name(b) || (name(a) == name(b) && a < b);
  });
  // In a run of equal names the second is that name's first repeat.
  std::size_t first = count;
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t at = order[i];
    const std::size_t before = order[i - 1];
    const bool startsRun = i < 2 || name(order[i - 2]) != name(before);
    if (startsRun && name(at) == name(before)) first = std::min(first, at);
  }
  return first < count ? members[first] : nullptr;
}

// The file text as the reader's input. Unlike RapidJSON's own string
// stream it is not copied into the reader's functions while they read a
// token, so that its position is current when an event arrives.
// The reader takes the bytes of a UTF-8 sequence without looking first, so
// a text that ends inside one would be read past its end: at the end the
// stream gives NUL bytes and stays there.
struct SourceStream {
  using Ch = char;
  const char* position;
  const char* start;
  const char* end;
  Ch Peek() const { return position < end ? *position : '\0'; }
  Ch Take() { return position < end ? *position++ : '\0'; }
  std::size_t Tell() const { return static_cast<std::size_t>(position - start); }
  // Never written to; the reader's interface asks for these all the same.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }
};

class Handler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Handler> {
 public:
  Handler(Document& doc, const char* base, const SourceStream& stream)
      : m_doc(doc), m_base(base), m_stream(stream) {}

  // The text is JSON but refused: nested too deep, or a member given
  // twice in one object; `problem` tells where.
  bool refused = false;
  Problem problem;

  bool Null() { return Scalar(Type::Null); }
  bool Bool(bool value) { return Scalar(value ? Type::True : Type::False); }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    Value& value = Add();
    value.textData = m_doc.arena.Copy({text, length}).data();
    value.textSize = length;
    ReadNumberText(value, value.textData, length);
    // Beyond a double's range (10e308): not taken, as RapidJSON refuses
    // 1e309; the message then comes from the syntax check.
    return value.type != Type::Float || std::isfinite(value.real);
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    Value& value = Add();
    value.type = Type::String;
    value.textData = m_doc.arena.Copy({text, length}).data();
    value.textSize = length;
    if (!SpelledAsIs(length)) {
      const bool isName =
          !m_frames.empty() && m_frames.back().value->type == Type::Object && m_key == "name";
      if (!Sound({text, length}, isName ? Place::Name : Place::Text)) return false;
      value.flags |= Value::kRawText;
      m_doc.rawTexts.emplace(&value, m_doc.arena.Copy(RawString(m_base, m_stream.Tell())));
    }
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    m_key = m_doc.store.Name({text, length});
    m_keyRaw = !SpelledAsIs(length);
    if (m_keyRaw && !Sound({text, length}, Place::MemberName)) return false;
    if (m_keyRaw) m_rawKey = m_doc.arena.Copy(RawString(m_base, m_stream.Tell()));
    return true;
  }
  bool StartObject() { return Open(Type::Object); }
  bool StartArray() { return Open(Type::Array); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

  Value* root = nullptr;

 private:
  struct Frame {
    Value* value;
    std::size_t first;  // its first child on m_pending
  };

  // A new value, a child of the open object or array (or the root).
  Value& Add() {
    Value& value = m_doc.store.NewValue();
    if (m_frames.empty()) {
      root = &value;
    } else {
      if (m_frames.back().value->type == Type::Object) {
        value.SetKey(m_key);
        if (m_keyRaw) {
          value.flags |= Value::kRawKey;
          m_doc.rawKeys.emplace(&value, m_rawKey);
        }
      }
      m_pending.push_back(&value);
    }
    return value;
  }

  bool Scalar(Type type) {
    Add().type = type;
    return true;
  }

  bool Open(Type type) {
    Value& value = Add();
    value.type = type;
    if (m_frames.size() >= kMaxNesting) {
      refused = true;
      problem = Problem{PathOfFrames(), false,
                        "nested deeper than " + std::to_string(kMaxNesting) + " levels"};
      return false;
    }
    m_frames.push_back(Frame{&value, m_pending.size()});
    return true;
  }

  bool Close() {
    const Frame frame = m_frames.back();
    m_frames.pop_back();
    Value* const* children = m_pending.data() + frame.first;
    const std::size_t count = m_pending.size() - frame.first;
    const Value* repeat =
        frame.value->type == Type::Object ? Repeated(children, count, m_order) : nullptr;
    m_doc.store.SetChildren(*frame.value, children, count);
    m_pending.resize(frame.first);
    if (!repeat) return true;
    // The path of the object just closed (the last value pending in its
    // parent), then the member that repeats.
    std::vector<PathStep> path = PathOfFrames();
    path.push_back(PathStep{false, 0, std::string(repeat->Key())});
    refused = true;
    problem =
        Problem{std::move(path), true, "repeats the member \"" + std::string(repeat->Key()) + "\""};
    return false;
  }

  // The path to the value just opened, through the last child of each open
  // object or array.
  // The first `depth` frames alone give the path to the innermost of them.
  std::vector<PathStep> PathOfFrames() const { return PathOfFrames(m_frames.size()); }
  std::vector<PathStep> PathOfFrames(std::size_t depth) const {
    std::vector<PathStep> path;
    for (std::size_t i = 0; i < depth; ++i) {
      const std::size_t end = i + 1 < m_frames.size() ? m_frames[i + 1].first : m_pending.size();
      const Value* last = m_pending[end - 1];
      if (m_frames[i].value->type == Type::Array) {
        path.push_back(PathStep{true, end - 1 - m_frames[i].first, {}});
      } else {
        path.push_back(PathStep{false, 0, std::string(last->Key())});
      }
    }
    return path;
  }

  // Whether the string or key just read (spelled with escapes) is one the
  // model can hold; otherwise refused at its opening quote, under the path
  // of the text (of a member name, of its object).
  enum class Place { Text, Name, MemberName };
  bool Sound(std::string_view text, Place place) {
    const std::string what = UnsoundText(text, place != Place::Text);
    if (what.empty()) return true;
    refused = true;
    const std::string_view raw = RawString(m_base, m_stream.Tell());
    static const char* const kIn[] = {" in a text", " in a name", " in a member name"};
    problem =
        Problem{place == Place::MemberName ? PathOfFrames(m_frames.size() - 1) : PathOfFrames(),
                false, what + kIn[static_cast<int>(place)]};
    problem.offset = static_cast<std::size_t>(raw.data() - m_base) - 1;
    return false;
  }

  // Whether the string or key just read is spelled in the file as it reads
  // (no escapes): only then are the last `length` bytes before its closing
  // quote free of backslashes and preceded by a quote, since an escape
  // anywhere makes the decoded text shorter than the file's.
  bool SpelledAsIs(std::size_t length) const {
    const std::size_t end = m_stream.Tell();  // just after the closing quote
    const char* close = m_base + end - 1;
    return end >= length + 2 && close[-static_cast<std::ptrdiff_t>(length) - 1] == '"' &&
           std::memchr(close - length, '\\', length) == nullptr;
  }

  Document& m_doc;
  const char* m_base;
  const SourceStream& m_stream;
  std::vector<Frame> m_frames;
  std::vector<Value*> m_pending;
  std::vector<std::size_t> m_order;  // scratch for Repeated
  std::string_view m_key;
  bool m_keyRaw = false;
  std::string_view m_rawKey;
};

// The fast reader: simdjson's on-demand parser, which indexes the whole text
// at once (syntax of the structure, UTF-8) and then walks it value by value.
// It reads the texts every project file holds; on anything else it gives
// up, and the text is read again by the reader above, which then decides,
// so that both accept and refuse the same texts with the same messages:
// nesting as deep as the bound, a member given twice, a text or name with a
// control character or an escape the full reader refuses, a number beyond
// what the full reader takes, a text other than an object or an array.
static_assert(kReadPadding >= simdjson::SIMDJSON_PADDING);

using FileTexts = std::unordered_map<const Value*, std::string_view>;

// Where a fast reader puts the values it makes: the document's arena, store
// and file texts, or, on a thread of a load in pieces (see Pieces), an
// arena, a store and file texts of that thread's own, which the document
// takes over once every piece is read.
struct Output {
  Arena& arena;
  ValueStore& store;
  FileTexts& rawKeys;
  FileTexts& rawTexts;
  bool gone = false;  // pages of the file's text were lent to `arena`
};

struct ThreadOutput {
  explicit ThreadOutput(NameTable& names) : store(arena, names) {}
  // Blocks of a megabyte at most: the last of each thread is left in part.
  Arena arena{1024 * 1024};
  ValueStore store;
  FileTexts rawKeys;
  FileTexts rawTexts;
  Output out{arena, store, rawKeys, rawTexts};
};

// A run of elements of one of a file's long lists, read on any thread: the
// file text of each element, and once read, its value.
struct Piece {
  std::size_t depth = 0;  // the objects and arrays around each element
  std::vector<std::string_view> texts;
  std::vector<Value*> values;
};

class Pieces;

class FastReader {
 public:
  // With `letGo`, the pages of the text that the walk has passed are lent
  // to the output's arena as it goes, for the values that follow
  // (doc.sourceGone then tells that the text is no longer whole).
  FastReader(Document& doc, Output& out, bool letGo)
      : m_doc(doc),
        m_out(out),
        m_letGo(letGo),
        m_attributes(out.store.Name("attributes").data()),
        m_inherited(out.store.Name("inherited").data()),
        m_value(out.store.Name("value").data()),
        m_units(out.store.Name("units").data()),
        m_currency(out.store.Name("currency").data()),
        m_components(out.store.Name("components").data()) {}

  // True when the whole text was read into *root. With `pieces`, the
  // elements of the components lists are read there, on its threads.
  // `room`: the bytes the text has room for (its padding included).
  bool Run(std::string_view text, std::size_t room, Value** root, Pieces* pieces);

  // Reads each element of the piece into its values (false: it cannot).
  // `parser` is the calling thread's own.
  bool ReadPiece(Piece& piece, simdjson::ondemand::parser& parser);

 private:
  // Reads `json` into `value` (its key set already); `depth` objects and
  // arrays enclose it. An `attribute` (a member of an attributes object) of
  // the common number object shape is held compact (Type::Measure).
  bool Fill(simdjson::ondemand::value json, Value& value, std::size_t depth,
            bool attribute = false) {
    simdjson::ondemand::json_type type;
    if (json.type().get(type)) return false;
    switch (type) {
      case simdjson::ondemand::json_type::object: {
        simdjson::ondemand::object object;
        if (depth >= kMaxNesting || json.get_object().get(object)) return false;
        value.type = Type::Object;
        if (attribute) return Attribute(object, value, depth);
        return Children<simdjson::ondemand::field>(
            object, value, depth, value.keyData == m_attributes || value.keyData == m_inherited,
            [this](simdjson::ondemand::field& field, Value& child,
                   simdjson::ondemand::value* item) {
              *item = field.value();
              return Key(field.key().raw(), child);
            });
      }
      case simdjson::ondemand::json_type::array: {
        const char* const at = json.raw_json_token().data();
        simdjson::ondemand::array array;
        if (depth >= kMaxNesting || json.get_array().get(array)) return false;
        value.type = Type::Array;
        // An area's components (in the root's "areas", an object each).
        if (m_pieces && depth == 3 && value.keyData == m_components) {
          return Deferred(array, value, depth, at);
        }
        return Children<simdjson::ondemand::value>(
            array, value, depth, false,
            [](simdjson::ondemand::value& element, Value&, simdjson::ondemand::value* item) {
              *item = element;
              return true;
            });
      }
      case simdjson::ondemand::json_type::string: {
        simdjson::ondemand::raw_json_string raw;
        if (json.get_raw_json_string().get(raw)) return false;
        Passed(raw.raw());
        std::string_view text;
        std::string_view fileText;
        if (!Text(raw.raw(), &text, &fileText)) return false;
        value.type = Type::String;
        value.textData = Shared(text).data();
        value.textSize = static_cast<std::uint32_t>(text.size());
        if (!fileText.empty()) {
          value.flags |= Value::kRawText;
          m_out.rawTexts.emplace(&value, m_out.arena.Copy(fileText));
        }
        return true;
      }
      case simdjson::ondemand::json_type::number: {
        std::string_view token = json.raw_json_token();
        Passed(token.data());
        while (!token.empty() && IsBlank(token.back())) token.remove_suffix(1);
        if (!IsPlainNumber(token)) return false;
        ReadNumberText(value, token.data(), token.size());
        // A whole number is written back from its value exactly as the file
        // spells it (JSON has one spelling of each, but for "-0"), so it
        // keeps no text: a project holds a million of them.
        if ((value.type == Type::Integer || value.type == Type::Unsigned) && token != "-0") {
          return true;
        }
        value.textData = Shared(token).data();
        value.textSize = static_cast<std::uint32_t>(token.size());
        return value.type != Type::Float || std::isfinite(value.real);
      }
      case simdjson::ondemand::json_type::boolean: {
        bool flag = false;
        if (json.get_bool().get(flag)) return false;
        value.type = flag ? Type::True : Type::False;
        return true;
      }
      case simdjson::ondemand::json_type::null: {
        bool null = false;
        if (json.is_null().get(null) || !null) return false;
        value.type = Type::Null;
        return true;
      }
    }
    return false;
  }

  // Reads the members of an object or the elements of an array, each an
  // `Item` that `open` gives the value of (and a member its key).
  // `attributes`: the members are attributes.
  template <typename Item, typename Items, typename Open>
  bool Children(Items& items, Value& container, std::size_t depth, bool attributes, Open open) {
    const std::size_t first = m_pending.size();
    for (auto result : items) {
      Item item;
      if (std::move(result).get(item)) return false;
      Value& child = m_out.store.NewValue();
      m_pending.push_back(&child);
      simdjson::ondemand::value json;
      if (!open(item, child, &json) || !Fill(json, child, depth + 1, attributes)) return false;
    }
    return Close(container, first);
  }

  // An attribute's object: its members are read aside while they may
  // still be those of a number object ("value", then "units" or
  // "currency" or both, all plain), which then becomes one Measure, and
  // otherwise are made values of the arena as any object's.
  bool Attribute(simdjson::ondemand::object& object, Value& value, std::size_t depth) {
    const std::size_t first = m_pending.size();
    Value parts[3];
    std::size_t count = 0;
    bool compact = true;
    for (auto result : object) {
      simdjson::ondemand::field field;
      if (std::move(result).get(field)) return false;
      simdjson::ondemand::value json = field.value();
      if (compact && count < 3) {
        Value& part = parts[count++];
        if (!Key(field.key().raw(), part) || !Fill(json, part, depth + 1)) return false;
        if (!Fits(parts, count)) {
          Spill(parts, count);
          compact = false;
        }
        continue;
      }
      if (compact) {
        Spill(parts, count);
        compact = false;
      }
      Value& child = m_out.store.NewValue();
      m_pending.push_back(&child);
      if (!Key(field.key().raw(), child) || !Fill(json, child, depth + 1)) return false;
    }
    std::uint32_t units = 0;
    std::uint32_t currency = 0;
    if (compact && count > 0) {
      for (std::size_t i = 1; i < count; ++i) {
        const std::uint32_t facet = Facet(parts[i].Text());
        if (facet == 0) compact = false;
        (parts[i].keyData == m_units ? units : currency) = facet;
      }
      if (!compact) Spill(parts, count);
    } else if (compact) {
      compact = false;  // {}
    }
    if (!compact) return Close(value, first);
    const Value& number = parts[0];
    std::memcpy(&value.whole, &number.whole, sizeof value.whole);
    value.textData = number.textData;
    value.SetMeasure(number.type, number.textSize, units, currency);
    return true;
  }

  // Whether the first `count` members read aside may still be a number
  // object's.
  bool Fits(const Value* parts, std::size_t count) const {
    const Value& last = parts[count - 1];
    if (last.flags & (Value::kRawKey | Value::kRawText)) return false;
    if (count == 1) {
      return last.keyData == m_value && last.IsNumber() && last.textSize <= Value::kMaxMeasureText;
    }
    if (!last.IsString()) return false;
    if (last.keyData == m_currency) return count == 2 || parts[1].keyData == m_units;
    return last.keyData == m_units && count == 2;
  }

  // The members read aside become values of the arena after all.
  void Spill(const Value* parts, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      Value& child = m_out.store.NewValue();
      child = parts[i];
      m_pending.push_back(&child);
      // Their file texts were filed by the address they were read at.
      for (auto* raw : {&m_out.rawKeys, &m_out.rawTexts}) {
        auto node = raw->extract(&parts[i]);
        if (node.empty()) continue;
        node.key() = &child;
        raw->insert(std::move(node));
      }
    }
  }

  // The facet number of a units or currency text (ValueStore::FacetNumber),
  // the last few found kept by the text's size and first and last letter.
  std::uint32_t Facet(std::string_view text) {
    if (text.empty()) return FacetNumber(text);
    auto& recent = m_recentFacets[(text.size() * 31 + static_cast<unsigned char>(text.front()) * 7 +
                                   static_cast<unsigned char>(text.back())) %
                                  kRecentFacets];
    if (recent.number != 0 && recent.text == text) return recent.number;
    const std::uint32_t number = FacetNumber(text);
    if (number != 0) recent = {FacetNumberText(number), number};
    return number;
  }

  // Gives the container the children read since `first`.
  bool Close(Value& container, std::size_t first) {
    Value* const* children = m_pending.data() + first;
    const std::size_t count = m_pending.size() - first;
    if (container.type == Type::Object && Repeated(children, count, m_order)) return false;
    m_out.store.SetChildren(container, children, count, container.keyData == m_attributes);
    m_pending.resize(first);
    return true;
  }

  bool Key(const char* start, Value& value) {
    Passed(start);
    std::string_view name;
    std::string_view fileText;
    if (!Text(start, &name, &fileText)) return false;
    value.SetKey(fileText.empty() ? FileName(name) : m_out.store.Name(name));
    if (!fileText.empty()) {
      value.flags |= Value::kRawKey;
      m_out.rawKeys.emplace(&value, m_out.arena.Copy(fileText));
    }
    return true;
  }

  // The store's text for a name as the file spells it (ValueStore::Name),
  // the names of up to sixteen bytes found again by their size and bytes
  // read as two words (the text's padding lets them be read from any name
  // in it): a file spells a few dozen names a million times.
  std::string_view FileName(std::string_view name) {
    constexpr std::size_t kWord = sizeof(std::uint64_t);
    const std::size_t size = name.size();
    if (std::endian::native != std::endian::little || size == 0 || size > 2 * kWord) {
      return m_out.store.Name(name);
    }
    const auto low = [](std::size_t bytes) {
      return bytes >= kWord ? ~std::uint64_t{0} : (std::uint64_t{1} << (bytes * 8)) - 1;
    };
    std::uint64_t first = 0;
    std::memcpy(&first, name.data(), kWord);
    first &= low(size);
    std::uint64_t second = 0;
    if (size > kWord) {
      std::memcpy(&second, name.data() + kWord, kWord);
      second &= low(size - kWord);
    }
    RecentName& recent =
        m_recentNames[((first ^ second * 31 ^ size) * 0x9e3779b97f4a7c15ull) >> (64 - kRecentBits)];
    if (recent.size == size && recent.first == first && recent.second == second) {
      return {recent.name, size};
    }
    const std::string_view stored = m_out.store.Name(name);
    recent = {first, second, size, stored.data()};
    return stored;
  }

  // The text of the string whose file text starts at `start` (just after
  // its opening quote; the index found its closing quote): the file text
  // itself when it has no escapes, left in *fileText (empty) otherwise,
  // with the text decoded by the full reader, as it decodes escapes.
  bool Text(const char* start, std::string_view* text, std::string_view* fileText) {
    const char* end = PlainRun(start);
    for (;; ++end) {
      const auto c = static_cast<unsigned char>(*end);
      if (c == '"') break;
      if (c == '\\') return Escaped(start, text, fileText);
      if (c < 0x20) return false;
    }
    *text = {start, static_cast<std::size_t>(end - start)};
    *fileText = {};
    return true;
  }

  bool Escaped(const char* start, std::string_view* text, std::string_view* fileText) {
    const char* end = start;
    while (*end != '"') end += *end == '\\' ? 2 : 1;
    // The quotes and what they hold, read by the full reader alone.
    const std::string_view quoted(start - 1, static_cast<std::size_t>(end - start) + 2);
    struct Decoded : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Decoded> {
      std::string text;
      bool String(const char* data, rapidjson::SizeType length, bool) {
        text.assign(data, length);
        return true;
      }
      bool Default() { return false; }
    } decoded;
    rapidjson::MemoryStream stream(quoted.data(), quoted.size());
    rapidjson::Reader reader;
    if (!reader.Parse<rapidjson::kParseValidateEncodingFlag>(stream, decoded)) return false;
    // What the model cannot hold, or may not hold in a name: the full
    // reader, which knows where the text is, decides.
    if (!UnsoundText(decoded.text, true).empty()) return false;
    // The decoded text lives in the arena at once: Key() takes it from there.
    *text = m_out.arena.Copy(decoded.text);
    *fileText = quoted.substr(1, quoted.size() - 2);
    return true;
  }

  // A copy of `text` in the arena, followed by a NUL. Texts never change
  // once made (a value set to another text gets a new one), so the values
  // whose short texts are spelt alike share one copy: a project spells its
  // units and small numbers ("FEET", "USD", "6") a million times.
  std::string_view Shared(std::string_view text) {
    constexpr std::size_t kShort = 8;
    if (text.empty() || text.size() > kShort) return m_out.arena.Copy(text);
    std::string_view& recent =
        m_recentTexts[(text.size() * 31 + static_cast<unsigned char>(text.front()) * 7 +
                       static_cast<unsigned char>(text.back()) * 3) %
                      kRecentTexts];
    if (recent == text) return recent;
    return recent = m_out.arena.Copy(text);
  }

  // The walk has come to `at`: the whole pages of the text more than a
  // little way behind it are lent to the arena, a megabyte or more at a
  // time, so that the values take pages already in memory rather than new
  // ones. The parser reads on from where it is, never back.
  void Passed(const char* at) {
    constexpr std::size_t kEvery = 1024 * 1024;
    constexpr std::size_t kBehind = 64 * 1024;
    if (!m_letGo || static_cast<std::size_t>(at - m_text.data()) < m_goneTo + kEvery + kBehind) {
      return;
    }
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<std::uintptr_t>(m_text.data());
    const std::uintptr_t from = (base + m_goneTo + page - 1) / page * page;
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(at) - kBehind) / page * page;
    if (to <= from) return;
    m_out.arena.Lend(reinterpret_cast<char*>(from), to - from);
    m_out.gone = true;
    m_goneTo = to - base;
  }

  // The first byte from `at` on that is a quote, a backslash or a control
  // character: sixteen bytes are looked at at once. The closing quote is ahead, and the text's
  // padding after it, so a read never passes the end of the text.
  static const char* PlainRun(const char* at) {
    static_assert(kReadPadding >= TextBlock16::kSize);
    for (;; at += TextBlock16::kSize) {
      const TextBlock16 block(at);
      const unsigned found = (block.Equal('"') | block.Equal('\\') | block.Controls()).Bits();
      if (found != 0) return at + std::countr_zero(found);
    }
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  // A JSON number that the full reader takes too: it refuses a whole part
  // of more than about 308 digits and an exponent past about 308 (both a
  // double's range), so longer ones are left to it.
  static bool IsPlainNumber(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && text[i] == '-') ++i;
    const std::size_t whole = i;
    if (i < n && text[i] == '0') {
      ++i;
    } else if (i < n && text[i] >= '1' && text[i] <= '9') {
      while (i < n && IsDigit(text[i])) ++i;
    } else {
      return false;
    }
    if (i - whole > 300) return false;
    if (i < n && text[i] == '.') {
      ++i;
      if (i >= n || !IsDigit(text[i])) return false;
      while (i < n && IsDigit(text[i])) ++i;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
      ++i;
      const bool negative = i < n && text[i] == '-';
      if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
      if (i >= n || !IsDigit(text[i])) return false;
      long exponent = 0;
      while (i < n && IsDigit(text[i])) {
        if (exponent < 1000) exponent = exponent * 10 + (text[i] - '0');
        ++i;
      }
      if (!negative && exponent > 300) return false;
    }
    return i == n;
  }

  // The elements of a components list are read in pieces on other
  // threads; the list is given them once all are read (Pieces::Finish).
  // `at`: where the list opens in the text read.
  bool Deferred(simdjson::ondemand::array& array, Value& list, std::size_t depth, const char* at);

  // Lends the whole pages of the text from where the walk lent last up to
  // `end` (a piece's end: no other thread reads what is before it).
  void LetGoTo(const char* end) {
    if (!m_letGo) return;
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<std::uintptr_t>(m_text.data());
    const std::uintptr_t from = (base + m_goneTo + page - 1) / page * page;
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end) / page * page;
    if (to <= from) return;
    m_out.arena.Lend(reinterpret_cast<char*>(from), to - from);
    m_out.gone = true;
    m_goneTo = to - base;
  }

  Document& m_doc;
  Output& m_out;
  bool m_letGo;
  Pieces* m_pieces = nullptr;
  // The store's texts of the names the reader looks for (ValueStore::Name).
  const char* m_attributes;
  const char* m_inherited;
  const char* m_value;
  const char* m_units;
  const char* m_currency;
  const char* m_components;
  struct RecentFacet {
    std::string_view text;
    std::uint32_t number = 0;
  };
  static constexpr std::size_t kRecentFacets = 61;
  RecentFacet m_recentFacets[kRecentFacets];
  std::string_view m_text;
  std::size_t m_goneTo = 0;          // the text before this offset may be gone
  std::vector<Value*> m_pending;     // children of the open objects and arrays
  std::vector<std::size_t> m_order;  // scratch for Repeated
  // The short text last copied for each of a few hundred (size, first and
  // last letter) keys (an empty view: none yet), see Shared.
  static constexpr std::size_t kRecentTexts = 509;
  std::string_view m_recentTexts[kRecentTexts];
  // The names last found for a few hundred (size, bytes) keys, see FileName.
  struct RecentName {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    std::size_t size = 0;  // 0: none yet
    const char* name = nullptr;
  };
  static constexpr unsigned kRecentBits = 8;
  RecentName m_recentNames[std::size_t{1} << kRecentBits];
};

// A load in pieces: the elements of a file's long lists (an area's
// components), found by the scan or the walk of the whole text, are read a piece at a
// time on threads of their own, each into an arena, a store and file texts
// of its thread, with the member names of the document's one table (so a
// name is one address whichever thread read it). The lists are then given
// their elements in file order, and the document takes over what the
// threads made: the values are those the walk would have made itself.
class Pieces {
 public:
  Pieces(Document& doc, bool letGo, const LoadSplit& split)
      : m_doc(doc), m_letGo(letGo), m_pieceBytes(split.pieceBytes) {
    for (unsigned i = 0; i < split.threads; ++i) {
      m_outputs.push_back(std::make_unique<ThreadOutput>(doc.names));
    }
    // The last output is the walking thread's, for the pieces it reads
    // once the walk is done.
    for (unsigned i = 0; i + 1 < split.threads; ++i) {
      try {
        m_threads.emplace_back([this, i] { Work(*m_outputs[i]); });
      } catch (const std::system_error&) {
        break;  // no more threads: the walking thread reads what is left
      }
    }
  }
  ~Pieces() {
    m_failed = true;  // what is still queued is of no use
    Join();
  }
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;

  std::size_t PieceBytes() const { return m_pieceBytes; }
  std::size_t Count() const { return m_pieces.size(); }
  Piece& Start(std::size_t depth) {
    Piece& piece = m_pieces.emplace_back();
    piece.depth = depth;
    return piece;
  }
  // The piece is complete: a thread may read it from now on.
  void Submit(Piece& piece) {
    {
      const std::lock_guard<std::mutex> guard(m_lock);
      m_queue.push_back(&piece);
    }
    m_ready.notify_one();
  }
  // `list` gets the elements of the pieces from `first` on (to the last
  // one started).
  void Defer(Value& list, std::size_t first) {
    m_deferred.push_back(Deferred{&list, first, m_pieces.size()});
  }

  // Lists found by the scan of the text (see Plan), their elements in
  // pieces read from the start: the walk reads the outline, where each is
  // empty at `at`.
  bool Planned() const { return !m_plans.empty(); }
  void AddPlan(const char* at, std::size_t first) {
    m_plans.push_back(Plan{at, first, m_pieces.size()});
  }
  // The walk came to an empty components list at `at` of the outline:
  // false unless it is the next one the scan found.
  bool TakePlanned(const char* at, Value& list) {
    if (m_taken == m_plans.size() || m_plans[m_taken].at != at) return false;
    const Plan& plan = m_plans[m_taken++];
    m_deferred.push_back(Deferred{&list, plan.first, plan.end});
    return true;
  }

  // Reads what is left, waits for the threads and gives each list its
  // elements: false when a piece could not be read (the whole text is
  // then read by the full reader).
  bool Finish() {
    Join();
    if (m_error) std::rethrow_exception(m_error);
    if (m_failed || m_taken != m_plans.size()) return false;
    std::vector<Value*> elements;
    for (const Deferred& deferred : m_deferred) {
      elements.clear();
      for (std::size_t i = deferred.first; i < deferred.end; ++i) {
        elements.insert(elements.end(), m_pieces[i].values.begin(), m_pieces[i].values.end());
      }
      m_doc.store.SetChildren(*deferred.list, elements.data(), elements.size());
    }
    for (auto& output : m_outputs) {
      m_doc.arena.Adopt(output->arena);
      m_doc.rawKeys.merge(output->rawKeys);
      m_doc.rawTexts.merge(output->rawTexts);
    }
    return true;
  }

 private:
  struct Deferred {
    Value* list;
    std::size_t first;
    std::size_t end;
  };
  struct Plan {
    const char* at;
    std::size_t first;
    std::size_t end;
  };

  // Reads pieces as they come until the walk is done and none is left.
  void Work(ThreadOutput& output) {
    try {
      FastReader reader(m_doc, output.out, m_letGo);
      simdjson::ondemand::parser parser;
      while (Piece* piece = Next()) {
        if (!m_failed && !reader.ReadPiece(*piece, parser)) m_failed = true;
      }
    } catch (...) {
      const std::lock_guard<std::mutex> guard(m_lock);
      if (!m_error) m_error = std::current_exception();
      m_failed = true;
    }
  }

  Piece* Next() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_ready.wait(guard, [this] { return !m_queue.empty() || m_closed; });
    if (m_queue.empty()) return nullptr;
    Piece* piece = m_queue.front();
    m_queue.pop_front();
    return piece;
  }

  void Join() {
    if (m_joined) return;
    m_joined = true;
    {
      const std::lock_guard<std::mutex> guard(m_lock);
      m_closed = true;
    }
    m_ready.notify_all();
    Work(*m_outputs.back());
    for (std::thread& thread : m_threads) thread.join();
    // Pages lent by any thread: the text is no longer whole, read or not.
    for (const auto& output : m_outputs) {
      if (output->out.gone) m_doc.sourceGone = true;
    }
  }

  Document& m_doc;
  bool m_letGo;
  std::size_t m_pieceBytes;
  std::deque<Piece> m_pieces;  // never move: the queue points at them
  std::vector<Deferred> m_deferred;
  std::vector<Plan> m_plans;
  std::size_t m_taken = 0;
  std::vector<std::unique_ptr<ThreadOutput>> m_outputs;
  std::vector<std::thread> m_threads;
  std::mutex m_lock;
  std::condition_variable m_ready;
  std::deque<Piece*> m_queue;
  bool m_closed = false;
  bool m_joined = false;
  std::atomic<bool> m_failed{false};
  std::exception_ptr m_error;
};

bool FastReader::Run(std::string_view text, std::size_t room, Value** root, Pieces* pieces) {
  m_text = text;
  m_pieces = pieces;
  const std::size_t start = text.find_first_not_of(" \t\n\r");
  if (start == text.npos || (text[start] != '{' && text[start] != '[')) return false;
  if (text.size() + kReadPadding > room) return false;
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document document;
  if (parser.iterate(text.data(), text.size(), room).get(document)) {
    return false;
  }
  simdjson::ondemand::value value;
  if (document.get_value().get(value)) return false;
  Value& top = m_out.store.NewValue();
  // At the end of the text, nothing but blanks after the root.
  const char* rest = nullptr;
  if (!Fill(value, top, 0) || document.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) {
    return false;
  }
  if (pieces && !pieces->Finish()) return false;
  *root = &top;
  return true;
}

bool FastReader::Deferred(simdjson::ondemand::array& array, Value& list, std::size_t depth,
                          const char* at) {
  if (m_pieces->Planned()) {
    // The outline holds the list empty, in the place the scan found it.
    bool empty = false;
    return !array.is_empty().get(empty) && empty && m_pieces->TakePlanned(at, list);
  }
  const std::size_t first = m_pieces->Count();
  Piece* piece = nullptr;
  for (auto result : array) {
    simdjson::ondemand::value json;
    simdjson::ondemand::object object;
    std::string_view text;
    // An element that is no object is left to the full reader.
    if (std::move(result).get(json) || json.get_object().get(object) ||
        object.raw_json().get(text)) {
      return false;
    }
    if (!piece) piece = &m_pieces->Start(depth + 1);
    piece->texts.push_back(text);
    // The walk never reads a piece again once it has passed it.
    if (static_cast<std::size_t>(text.data() + text.size() - piece->texts.front().data()) >=
        m_pieces->PieceBytes()) {
      m_pieces->Submit(*piece);
      piece = nullptr;
    }
  }
  if (piece) m_pieces->Submit(*piece);
  m_pieces->Defer(list, first);
  return true;
}

bool FastReader::ReadPiece(Piece& piece, simdjson::ondemand::parser& parser) {
  const char* const begin = piece.texts.front().data();
  const char* const end = piece.texts.back().data() + piece.texts.back().size();
  const char* const room = m_doc.source.data() + m_doc.source.capacity();
  m_text = {begin, static_cast<std::size_t>(end - begin)};
  // The thread of the piece before may read this far into this one (its
  // text's padding): its pages are not lent.
  m_goneTo = kReadPadding;
  piece.values.reserve(piece.texts.size());
  for (const std::string_view text : piece.texts) {
    simdjson::ondemand::document document;
    simdjson::ondemand::value json;
    if (parser.iterate(text.data(), text.size(), static_cast<std::size_t>(room - text.data()))
            .get(document) ||
        document.get_value().get(json)) {
      return false;
    }
    Value& value = m_out.store.NewValue();
    const char* rest = nullptr;
    if (!Fill(json, value, piece.depth) ||
        document.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) {
      return false;
    }
    piece.values.push_back(&value);
  }
  LetGoTo(end);
  return true;
}

}  // namespace

namespace {

// Reads `text` into *root.
ReadOutcome Read(Document& doc, std::string_view text, Value** root, Problem* problem,
                 std::size_t* offset) {
  SourceStream stream{text.data(), text.data(), text.data() + text.size()};
  Handler handler(doc, text.data(), stream);
  rapidjson::Reader reader;
  constexpr unsigned kFlags = rapidjson::kParseIterativeFlag |
                              rapidjson::kParseNumbersAsStringsFlag |
                              rapidjson::kParseValidateEncodingFlag;
  const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, handler);
  if (!result) {
    *offset = result.Offset();
    if (handler.refused) {
      *problem = std::move(handler.problem);
      return ReadOutcome::Refused;
    }
    return ReadOutcome::NotJson;
  }
  // The reader stops at a NUL byte as at the end of the text.
  if (stream.Tell() != text.size()) {
    *offset = stream.Tell();
    return ReadOutcome::NotJson;
  }
  *root = handler.root;
  return ReadOutcome::Read;
}

}  // namespace

namespace {

// A bracket of the text that opens or closes a value inside `level`
// others (3: a member of an area, 4: an element of an area's list).
struct Bracket {
  std::size_t at;
  char c;
  unsigned char level;
};

// A run of the text that starts at its start or just after a line break,
// which is never inside a JSON text: so a run starts outside every text.
struct Stretch {
  std::size_t begin = 0;
  std::size_t end = 0;
  long start = 0;  // the brackets open where it starts
  long change = 0;
  bool endsInText = false;
  std::vector<Bracket> brackets;  // those of levels 3 and 4
};

// Follows the brackets outside texts (a backslash in a text takes the byte
// after it along) through the stretch; with `record`, keeps those of
// levels 3 and 4. Eight bytes are looked at at once for the next byte that
// matters: in a text a quote or a backslash, outside one a quote or a
// bracket.
void Scan(std::string_view text, Stretch& stretch, bool record) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  // The high bit of each zero byte: exact for the first, which is all that
  // is asked.
  const auto zeros = [](std::uint64_t word) { return (word - kOnes) & ~word & kHigh; };
  long depth = stretch.start;
  bool inText = false;
  const char* const base = text.data();
  const char* const end = base + stretch.end;
  const char* p = base + stretch.begin;
  const auto take = [&](char c) {
    if (inText) {
      if (c == '\\') {
        ++p;
      } else if (c == '"') {
        inText = false;
      }
    } else if (c == '"') {
      inText = true;
    } else if (c == '{' || c == '[') {
      if (record && (depth == 3 || depth == 4)) {
        stretch.brackets.push_back(
            Bracket{static_cast<std::size_t>(p - base), c, static_cast<unsigned char>(depth)});
      }
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
      if (record && (depth == 3 || depth == 4)) {
        stretch.brackets.push_back(
            Bracket{static_cast<std::size_t>(p - base), c, static_cast<unsigned char>(depth)});
      }
    }
    ++p;
  };
  while (p + sizeof(std::uint64_t) <= end) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    std::uint64_t found = zeros(word ^ (kOnes * '"'));
    if (inText) {
      found |= zeros(word ^ (kOnes * '\\'));
    } else {
      // '[' and '{', ']' and '}' differ in one bit alone.
      const std::uint64_t folded = word | (kOnes * 0x20);
      found |= zeros(folded ^ (kOnes * '{')) | zeros(folded ^ (kOnes * '}'));
    }
    if (found == 0) {
      p += sizeof word;
      continue;
    }
    p += std::countr_zero(found) / 8;
    take(*p);
  }
  while (p < end) take(*p);
  stretch.change = depth - stretch.start;
  stretch.endsInText = inText;
}

// Whether the list opening at `at` is the member "components" (spelled so)
// of the object around it.
bool NamedComponents(std::string_view text, std::size_t at) {
  constexpr std::string_view kName = "\"components\"";
  std::size_t q = at;
  while (q > 0 && IsBlank(text[q - 1])) --q;
  if (q == 0 || text[q - 1] != ':') return false;
  --q;
  while (q > 0 && IsBlank(text[q - 1])) --q;
  if (q < kName.size() || text.substr(q - kName.size(), kName.size()) != kName) return false;
  q -= kName.size();
  // The opening quote is a text's (no escape before it).
  while (q > 0 && IsBlank(text[q - 1])) --q;
  return q > 0 && (text[q - 1] == '{' || text[q - 1] == ',');
}

// Whether [from, to) of the text holds blanks alone, or blanks around one
// comma (`comma`).
bool Separates(std::string_view text, std::size_t from, std::size_t to, bool comma) {
  bool seen = false;
  for (std::size_t i = from; i < to; ++i) {
    if (text[i] == ',' && comma && !seen) {
      seen = true;
    } else if (!IsBlank(text[i])) {
      return false;
    }
  }
  return seen == comma;
}

// The outline of a large text with line breaks, found on several threads:
// the areas' components lists are found by a scan of the text's brackets
// in runs that start after a line break, their elements handed to `pieces`
// at once, and *outline is the text with each list left empty, which the
// walk reads (one that finds each empty list where the scan found it reads
// the same values as a walk of the whole text: each element is read whole
// and what separates them is checked here). False when the text is not so
// split (the walk then reads it whole).
bool Outline(std::string_view text, unsigned threads, Pieces& pieces, std::string* outline) {
  std::vector<Stretch> stretches;
  // Some four stretches a thread, so that the threads end together.
  const std::size_t count = std::size_t{threads} * 4;
  const std::size_t target = text.size() / count;
  std::size_t begin = 0;
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t from = std::max(begin, i * target);
    if (from >= text.size()) break;
    const void* found = std::memchr(text.data() + from, '\n', text.size() - from);
    if (!found) break;
    const std::size_t next =
        static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) + 1;
    stretches.emplace_back().begin = begin;
    stretches.back().end = next;
    begin = next;
  }
  stretches.emplace_back().begin = begin;
  stretches.back().end = text.size();
  if (stretches.size() < 2) return false;
  threads_each_part(stretches.size(), threads - 1,
                    [&](std::size_t i) { Scan(text, stretches[i], false); });
  long depth = 0;
  for (Stretch& stretch : stretches) {
    if (stretch.endsInText) return false;  // no JSON: a line break in a text
    stretch.start = depth;
    depth += stretch.change;
  }
  if (depth != 0) return false;
  threads_each_part(stretches.size(), threads - 1,
                    [&](std::size_t i) { Scan(text, stretches[i], true); });

  struct List {
    std::size_t open = 0;
    std::size_t close = 0;
    std::vector<std::string_view> elements;
  };
  std::vector<List> lists;
  bool inList = false;
  std::size_t element = 0;
  for (const Stretch& stretch : stretches) {
    for (const Bracket& bracket : stretch.brackets) {
      const bool opens = bracket.c == '{' || bracket.c == '[';
      if (bracket.level == 3) {
        if (opens) {
          inList = bracket.c == '[' && NamedComponents(text, bracket.at);
          if (inList) lists.emplace_back().open = bracket.at;
        } else if (inList) {
          if (bracket.c != ']') return false;
          lists.back().close = bracket.at;
          inList = false;
        }
      } else if (inList) {
        // Elements are objects (others are left to the walk of the whole).
        if (bracket.c == '[' || bracket.c == ']') return false;
        if (opens) {
          element = bracket.at;
        } else {
          lists.back().elements.push_back(text.substr(element, bracket.at + 1 - element));
        }
      }
    }
  }
  if (inList || lists.empty()) return false;
  std::size_t inside = 0;
  for (const List& list : lists) {
    std::size_t at = list.open + 1;
    for (const std::string_view e : list.elements) {
      const auto from = static_cast<std::size_t>(e.data() - text.data());
      if (!Separates(text, at, from, at != list.open + 1)) return false;
      at = from + e.size();
    }
    if (!Separates(text, at, list.close, false)) return false;
    inside += list.close - list.open - 1;
  }

  outline->reserve(text.size() - inside + kReadPadding);
  std::size_t copied = 0;
  for (const List& list : lists) {
    outline->append(text.substr(copied, list.open - copied));
    const char* at = outline->data() + outline->size();
    outline->append(text.substr(list.open, 1));
    copied = list.close;
    const std::size_t first = pieces.Count();
    Piece* piece = nullptr;
    for (const std::string_view e : list.elements) {
      if (!piece) piece = &pieces.Start(4);
      piece->texts.push_back(e);
      if (static_cast<std::size_t>(e.data() + e.size() - piece->texts.front().data()) >=
          pieces.PieceBytes()) {
        pieces.Submit(*piece);
        piece = nullptr;
      }
    }
    if (piece) pieces.Submit(*piece);
    pieces.AddPlan(at, first);
  }
  outline->append(text.substr(copied));
  return true;
}

}  // namespace

bool ReadValuesFast(Document& doc, bool letGo, const LoadSplit& split) {
  Output out{doc.arena, doc.store, doc.rawKeys, doc.rawTexts};
  if (split.pieceBytes == 0) {
    FastReader reader(doc, out, letGo);
    const bool read = reader.Run(doc.source, doc.source.capacity(), &doc.root, nullptr);
    if (out.gone) doc.sourceGone = true;
    return read;
  }
  // The walking thread lends nothing: the pieces' threads read the text
  // behind it.
  Pieces pieces(doc, letGo, split);
  std::string outline;
  FastReader reader(doc, out, false);
  if (Outline(doc.source, split.threads, pieces, &outline)) {
    return reader.Run(outline, outline.capacity(), &doc.root, &pieces);
  }
  return reader.Run(doc.source, doc.source.capacity(), &doc.root, &pieces);
}

ReadOutcome ReadValues(Document& doc, Problem* problem, std::size_t* offset) {
  return Read(doc, doc.source, &doc.root, problem, offset);
}

Value* ReadMoreValues(Document& doc, std::string_view text) {
  Value* root = nullptr;
  Problem problem;
  std::size_t offset = 0;
  if (Read(doc, text, &root, &problem, &offset) != ReadOutcome::Read) return nullptr;
  return root;
}

}  // namespace zemodel
