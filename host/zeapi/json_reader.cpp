// Reading a JSON text into values: RapidJSON's iterative reader, its events
// turned into values in the document's arena.
//
// The reader validates the text (syntax, UTF-8) and hands over each token;
// numbers come as their text (kParseNumbersAsStringsFlag), so they are
// converted here once and keep that text. The children of an open object
// or array wait on one shared stack and are given to their parent, as one
// block of pointers, when it closes.
#include "json_reader.h"

#include <rapidjson/reader.h>

#include <algorithm>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zemodel {

namespace {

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
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    Value& value = Add();
    value.type = Type::String;
    value.textData = m_doc.arena.Copy({text, length}).data();
    value.textSize = length;
    if (!SpelledAsIs(length)) {
      value.flags |= Value::kRawText;
      m_doc.rawTexts.emplace(&value, m_doc.arena.Copy(RawString(m_base, m_stream.Tell())));
    }
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    m_key = m_doc.store.Name({text, length});
    m_keyRaw = !SpelledAsIs(length);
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
        value.keyData = m_key.data();
        value.keySize = static_cast<std::uint32_t>(m_key.size());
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
    const Value* repeat = frame.value->type == Type::Object ? Repeated(children, count) : nullptr;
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

  // The first member (in file order) that repeats the exact name of an
  // earlier member of its object, or null. Objects of a handful of members
  // are compared pair by pair; larger ones through their names sorted.
  const Value* Repeated(Value* const* members, std::size_t count) {
    constexpr std::size_t kPairwise = 16;
    if (count <= kPairwise) {
      for (std::size_t i = 1; i < count; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          if (members[i]->Key() == members[j]->Key()) return members[i];
        }
      }
      return nullptr;
    }
    m_order.resize(count);
    for (std::size_t i = 0; i < count; ++i) m_order[i] = i;
    std::sort(m_order.begin(), m_order.end(), [members](std::size_t a, std::size_t b) {
      const std::string_view x = members[a]->Key();
      const std::string_view y = members[b]->Key();
      return x < y || (x == y && a < b);
    });
    // In a run of equal names the second is that name's first repeat.
    std::size_t first = count;
    for (std::size_t i = 1; i < count; ++i) {
      const std::size_t at = m_order[i];
      const std::size_t before = m_order[i - 1];
      const bool startsRun = i < 2 || members[m_order[i - 2]]->Key() != members[before]->Key();
      if (startsRun && members[at]->Key() == members[before]->Key()) first = std::min(first, at);
    }
    return first < count ? members[first] : nullptr;
  }

  // The path to the value just opened, through the last child of each open
  // object or array.
  std::vector<PathStep> PathOfFrames() const {
    std::vector<PathStep> path;
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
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
