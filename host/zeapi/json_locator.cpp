// Positions of members in a JSON text, found by a SAX pass.
//
// The parser reads its input through an iterator that counts the bytes it
// has taken, so at each event the pass knows where the token just read ends.
// Its start follows from the token: one byte for '{' and '[', the literal's
// length, the opening quote of a string (scanning back over escapes), or
// the digits of a number (which the parser reads one byte beyond).
#include "json_locator.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iterator>

namespace zemodel {

namespace {

using Json = nlohmann::ordered_json;

class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* position, const char* base, std::size_t* consumed)
      : m_position(position), m_base(base), m_consumed(consumed) {}
  reference operator*() const { return *m_position; }
  CountingIterator& operator++() {
    ++m_position;
    *m_consumed = static_cast<std::size_t>(m_position - m_base);
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return m_position == other.m_position; }
  bool operator!=(const CountingIterator& other) const { return m_position != other.m_position; }

 private:
  const char* m_position;
  const char* m_base;
  std::size_t* m_consumed;
};

bool IsNumberByte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

class Locator {
 public:
  Locator(std::string_view text, const std::size_t* consumed, const std::vector<PathStep>* target,
          bool atKey)
      : m_text(text), m_consumed(consumed), m_target(target), m_atKey(atKey) {}

  std::size_t found = std::string_view::npos;
  std::size_t errorOffset = std::string_view::npos;
  std::string errorWhat;

  bool null() { return Scalar(*m_consumed - 4); }
  bool boolean(bool value) { return Scalar(*m_consumed - (value ? 4 : 5)); }
  bool number_integer(Json::number_integer_t) { return Scalar(NumberStart()); }
  bool number_unsigned(Json::number_unsigned_t) { return Scalar(NumberStart()); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return Scalar(NumberStart()); }
  bool string(Json::string_t&) { return Scalar(StringStart()); }
  bool binary(Json::binary_t&) { return Scalar(*m_consumed); }

  bool start_object(std::size_t) { return Open(false); }
  bool start_array(std::size_t) { return Open(true); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(Json::string_t& name) {
    m_frames.back().key = name;
    if (m_atKey && Matches(true)) found = StringStart();
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const Json::exception& error) {
    // The parser has read the offending byte (or run past the end).
    errorOffset = position > 0 ? position - 1 : 0;
    errorWhat = error.what();
    return false;
  }

 private:
  struct Frame {
    bool isArray = false;
    std::size_t index = 0;
    std::string key;
  };

  bool Scalar(std::size_t start) {
    Begin(start);
    Advance();
    return true;
  }
  bool Open(bool isArray) {
    Begin(*m_consumed - 1);
    m_frames.push_back(Frame{isArray, 0, {}});
    return true;
  }
  bool Close() {
    m_frames.pop_back();
    Advance();
    return true;
  }
  // A value begins at `start`. The pass runs to the end: of a member given
  // twice the tree holds the last one, so the last match counts.
  void Begin(std::size_t start) {
    if (!m_atKey && Matches(false)) found = start;
  }
  void Advance() {
    if (!m_frames.empty() && m_frames.back().isArray) ++m_frames.back().index;
  }

  bool Matches(bool forKey) const {
    const std::vector<PathStep>& target = *m_target;
    if (target.size() != m_frames.size()) return false;
    if (forKey && (target.empty() || target.back().isIndex)) return false;
    for (std::size_t i = 0; i < target.size(); ++i) {
      const Frame& frame = m_frames[i];
      if (frame.isArray != target[i].isIndex) return false;
      if (frame.isArray ? frame.index != target[i].index : frame.key != target[i].key) {
        return false;
      }
    }
    return true;
  }

  // The parser has just read the closing quote.
  std::size_t StringStart() const {
    for (std::size_t p = *m_consumed - 1; p-- > 0;) {
      if (m_text[p] != '"') continue;
      std::size_t slashes = 0;
      while (p > slashes && m_text[p - 1 - slashes] == '\\') ++slashes;
      if (slashes % 2 == 0) return p;
    }
    return 0;
  }
  // The parser has read the number and, unless it ended the text, one byte
  // more.
  std::size_t NumberStart() const {
    std::size_t end = *m_consumed;
    if (end > 0 && !IsNumberByte(m_text[end - 1])) --end;
    while (end > 0 && IsNumberByte(m_text[end - 1])) --end;
    return end;
  }

  std::string_view m_text;
  const std::size_t* m_consumed;
  const std::vector<PathStep>* m_target;
  bool m_atKey;
  std::vector<Frame> m_frames;
};

// Runs the pass over the whole text (up to its first syntax error).
void RunLocator(std::string_view text, Locator& locator, std::size_t& consumed) {
  const char* base = text.data();
  CountingIterator first(base, base, &consumed);
  CountingIterator last(base + text.size(), base, &consumed);
  Json::sax_parse(first, last, &locator);
}

// nlohmann's messages begin with "[json.exception.parse_error.101] parse
// error at line 1, column 2: "; the position is told in our own form.
std::string PlainMessage(std::string message) {
  if (!message.empty() && message.front() == '[') {
    const std::size_t close = message.find("] ");
    if (close != std::string::npos) message.erase(0, close + 2);
  }
  if (message.rfind("parse error", 0) == 0) {
    const std::size_t colon = message.find(": ");
    if (colon != std::string::npos) message.erase(0, colon + 2);
  }
  return message;
}

}  // namespace

std::string PathText(const std::vector<PathStep>& path) {
  std::string text;
  for (const PathStep& step : path) {
    if (step.isIndex) {
      text += '[' + std::to_string(step.index) + ']';
      continue;
    }
    if (!text.empty()) text += '.';
    text += step.key;
  }
  return text;
}

SourcePosition PositionAt(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  SourcePosition position;
  for (std::size_t i = 0; i < offset; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++position.line;
      position.column = 1;
    } else if ((byte & 0xC0) != 0x80) {
      ++position.column;  // continuation bytes belong to the character before
    }
  }
  return position;
}

std::size_t FindMember(std::string_view text, const std::vector<PathStep>& path, bool atKey) {
  std::size_t consumed = 0;
  Locator locator(text, &consumed, &path, atKey);
  RunLocator(text, locator, consumed);
  return locator.found;
}

bool FindSyntaxError(std::string_view text, std::size_t* offset, std::string* what) {
  std::size_t consumed = 0;
  const std::vector<PathStep> none;
  Locator locator(text, &consumed, &none, true);  // seeks no member
  RunLocator(text, locator, consumed);
  if (locator.errorOffset == std::string_view::npos) return false;
  *offset = locator.errorOffset;
  *what = PlainMessage(locator.errorWhat);
  return true;
}

}  // namespace zemodel
