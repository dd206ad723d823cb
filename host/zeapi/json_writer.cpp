// Writing a document's values as JSON text, indented by two, through a
// buffer into a sink: no second copy of the whole text is ever made.
//
// What was read is written with the text it was read with: unchanged
// numbers and strings, escapes included, and keys. Values a caller set are
// written in the shortest form that reads back the same; texts a caller set
// that are not UTF-8 get U+FFFD for each bad byte rather than failing the
// whole save.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "model.h"
#include "textnum32.h"

namespace zemodel {

namespace {

// The number's shortest exact digits, laid out as JSON writers commonly do
// (and as the files written so far have them): fixed notation from 1e-4 up
// to 1e15 with at least one digit after the point, scientific with a signed
// exponent of at least two digits otherwise.
std::size_t FormatFloat(double number, char* out) {
  char* p = out;
  if (std::signbit(number)) *p++ = '-';
  number = std::fabs(number);
  if (number == 0) {
    std::memcpy(p, "0.0", 3);
    return static_cast<std::size_t>(p + 3 - out);
  }
  char scientific[40];
  const auto result = std::to_chars(scientific, scientific + sizeof scientific, number,
                                    std::chars_format::scientific);
  // "d.ddde+XX": the digits, and the exponent of the first one.
  char digits[24];
  int count = 0;
  const char* c = scientific;
  for (; c < result.ptr && *c != 'e'; ++c) {
    if (*c != '.') digits[count++] = *c;
  }
  int exponent = 0;
  std::from_chars(c + 1 + (c[1] == '+' ? 1 : 0), result.ptr, exponent);
  const int point = exponent + 1;  // digits before the decimal point
  constexpr int kMinPoint = -4;
  constexpr int kMaxPoint = 15;
  if (count <= point && point <= kMaxPoint) {
    std::memcpy(p, digits, static_cast<std::size_t>(count));
    p += count;
    for (int i = count; i < point; ++i) *p++ = '0';
    *p++ = '.';
    *p++ = '0';
  } else if (0 < point && point <= kMaxPoint) {
    std::memcpy(p, digits, static_cast<std::size_t>(point));
    p += point;
    *p++ = '.';
    std::memcpy(p, digits + point, static_cast<std::size_t>(count - point));
    p += count - point;
  } else if (kMinPoint < point && point <= 0) {
    *p++ = '0';
    *p++ = '.';
    for (int i = point; i < 0; ++i) *p++ = '0';
    std::memcpy(p, digits, static_cast<std::size_t>(count));
    p += count;
  } else {
    *p++ = digits[0];
    if (count > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, static_cast<std::size_t>(count - 1));
      p += count - 1;
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) *p++ = '0';
    p = std::to_chars(p, p + 4, magnitude).ptr;
  }
  return static_cast<std::size_t>(p - out);
}

// The first position from `i` on, before `size`, of a byte that is not
// plain ASCII to be written as it is (a quote, a backslash, a control
// character or a byte of a longer UTF-8 sequence), or `size`: eight bytes
// are looked at at once while eight are left.
std::size_t PlainAscii(const unsigned char* bytes, std::size_t i, std::size_t size) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  for (; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, sizeof word);
    const std::uint64_t quote = word ^ (kOnes * '"');
    const std::uint64_t backslash = word ^ (kOnes * '\\');
    // A byte's high bit: zero (the quote, the backslash), below 0x20, or
    // 0x80 and above. Exact for the first such byte.
    const std::uint64_t found = (((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                                 ((word - kOnes * 0x20) & ~word) | word) &
                                kHigh;
    if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
  }
  for (; i < size; ++i) {
    const unsigned char c = bytes[i];
    if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) return i;
  }
  return size;
}

}  // namespace

// The text of a document, or of runs of the elements of its lists and
// objects (a piece of it), into a sink. With `cuts`, the lists and objects
// of `cutFrom` elements or more are left out of the text, each where its
// elements go: the text before one ends the piece at its end, a cut of
// the list's elements follows, and the text after it starts a new piece.
class DocumentWriter {
 public:
  DocumentWriter(const Document& doc, TextSink& sink) : m_doc(doc), m_sink(&sink) {}

  bool Run() {
    Write(*m_doc.root, 0);
    Put('\n');
    return Flush();
  }

  void CutInto(std::vector<DocumentPieces::Piece>* cuts, std::uint32_t cutFrom) {
    m_cuts = cuts;
    m_cutFrom = cutFrom;
  }

  // Elements [first, last) of `container`, at `level`, as they stand in
  // its text (each after the separator before it).
  bool WriteRun(TextSink& sink, const Value& container, std::size_t level, std::uint32_t first,
                std::uint32_t last) {
    m_sink = &sink;
    m_failed = false;
    m_used = 0;
    WriteElements(container, level, first, last);
    return Flush();
  }

 private:
  void Write(const Value& value, std::size_t level) {
    switch (value.type) {
      case Type::Null:
        Put("null");
        return;
      case Type::False:
        Put("false");
        return;
      case Type::True:
        Put("true");
        return;
      case Type::Integer:
      case Type::Unsigned:
      case Type::Float:
        WriteNumber(value);
        return;
      case Type::String:
        Put('"');
        if (value.flags & Value::kRawText) {
          Put(m_doc.rawTexts.at(&value));
        } else {
          Escaped(value.Text());
        }
        Put('"');
        return;
      case Type::Array:
      case Type::Object:
        WriteContainer(value, level);
        return;
      case Type::Measure:
        WriteMeasure(value, level);
        return;
    }
  }

  // A number object held compact, written as the object it stands for:
  // the texts around its number made once for each level, and those of its
  // units and currency once for each text and level.
  void WriteMeasure(const Value& value, std::size_t level) {
    if (m_measureEnds.size() <= level) m_measureEnds.resize(level + 1);
    auto& [open, close] = m_measureEnds[level];
    if (open.empty()) {
      open = "{\n" + MeasureHead(0, level + 1);
      close = "\n" + std::string(level * 2, ' ') + "}";
    }
    Put(open);
    WriteNumber(value.MeasureNumber());
    WriteFacet(1, value.FacetOf(Value::Facet::Units), level + 1);
    WriteFacet(2, value.FacetOf(Value::Facet::Currency), level + 1);
    Put(close);
  }

  // The units (member 1) or currency (2) of facet `number` (none: 0) of a
  // compact number object, at `level`, after a comma.
  void WriteFacet(int member, std::uint32_t number, std::size_t level) {
    if (number == 0) return;
    FacetHead& head = m_facetHeads[(number * 3 + static_cast<std::uint32_t>(member) +
                                    static_cast<std::uint32_t>(level) * 131) %
                                   kFacetHeads];
    if (head.number == number && head.member == member && head.level == level) {
      Put(head.text);
      return;
    }
    const std::string_view text = FacetNumberText(number);
    // An escape takes at most six bytes for one.
    const std::size_t most = level * 2 + text.size() * 6 + 16;
    const bool kept = most <= kBufferSize / 4;
    if (kept && kBufferSize - m_used < most) Flush();
    const std::size_t start = m_used;
    Put(",\n");
    Put(MeasureHead(member, level));
    Put('"');
    Escaped(text);
    Put('"');
    if (kept) head = {number, member, level, std::string(m_buffer.data() + start, m_used - start)};
  }

  // The indent, name and colon of a compact number object's member
  // ("value", "units", "currency") at `level`, made once.
  const std::string& MeasureHead(int member, std::size_t level) {
    static constexpr const char* kNames[] = {"value", "units", "currency"};
    if (m_measureHeads.size() <= level) m_measureHeads.resize(level + 1);
    std::string& head = m_measureHeads[level][static_cast<std::size_t>(member)];
    if (head.empty()) head = std::string(level * 2, ' ') + '"' + kNames[member] + "\": ";
    return head;
  }

  // Levels are bounded by the loader's nesting limit; new values nest two
  // deep at most.
  void WriteContainer(const Value& value, std::size_t level) {
    const bool object = value.type == Type::Object;
    if (value.size == 0) {
      Put(object ? "{}" : "[]");
      return;
    }
    Put(object ? '{' : '[');
    if (m_cuts && value.size >= m_cutFrom) {
      Flush();
      m_cuts->push_back({&value, level, 0, value.size, {}});
      m_cuts->emplace_back();  // the text after it
    } else {
      WriteElements(value, level, 0, value.size);
    }
    Put('\n');
    Indent(level);
    Put(object ? '}' : ']');
  }

  void WriteElements(const Value& value, std::size_t level, std::uint32_t first,
                     std::uint32_t last) {
    const bool object = value.type == Type::Object;
    for (std::uint32_t i = first; i < last; ++i) {
      const Value& child = value[i];
      Put(i == 0 ? "\n" : ",\n");
      if (object) {
        MemberHead(child, level + 1);
      } else {
        Indent(level + 1);
      }
      Write(child, level + 1);
    }
  }

  // What comes before a member's value: the indent, its name quoted and a
  // colon. A name is one text of the arena for all the members that spell
  // it alike (a few dozen names, millions of members), so this is made once
  // for each name and level.
  void MemberHead(const Value& member, std::size_t level) {
    if (member.flags & Value::kRawKey) {
      Indent(level);
      Put('"');
      Put(m_doc.rawKeys.at(&member));
      Put("\": ");
      return;
    }
    const std::string_view name = member.Key();
    Head& head =
        m_heads[(reinterpret_cast<std::uintptr_t>(name.data()) / 8 + level * 131) % kHeads];
    if (head.name == name.data() && head.size == name.size() && head.level == level) {
      Put(head.text);
      return;
    }
    // An escape takes at most six bytes for one.
    const std::size_t most = level * 2 + name.size() * 6 + 4;
    const bool kept = most <= kBufferSize / 4;
    if (kept && kBufferSize - m_used < most) Flush();
    const std::size_t start = m_used;
    Indent(level);
    Put('"');
    Escaped(name);
    Put("\": ");
    if (kept)
      head = {name.data(), name.size(), level,
              std::string(m_buffer.data() + start, m_used - start)};
  }

  void WriteNumber(const Value& value) {
    if (value.textSize > 0 && !(value.flags & Value::kOldNumber)) {
      Put(value.Text());
      return;
    }
    char text[64];
    char* end = text;
    if (value.type == Type::Integer) {
      end = std::to_chars(text, text + sizeof text, value.integer).ptr;
    } else if (value.type == Type::Unsigned) {
      end = std::to_chars(text, text + sizeof text, value.whole).ptr;
    } else if (!std::isfinite(value.real)) {
      Put("null");  // JSON has no infinities; the model never stores one
      return;
    } else {
      end = text + FormatFloat(value.real, text);
    }
    Put(std::string_view(text, static_cast<std::size_t>(end - text)));
  }

  void Escaped(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t plain = 0;  // start of the bytes not yet written
    std::size_t i = 0;
    while (i < text.size()) {
      i = PlainAscii(bytes, i, text.size());
      if (i == text.size()) break;
      const unsigned char c = bytes[i];
      if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
        ++i;
        continue;
      }
      const std::size_t length = c < 0x80 ? 1 : text_utf8_length(text, i);
      if (c >= 0x80 && length > 0) {
        i += length;
        continue;
      }
      Put(text.substr(plain, i - plain));
      switch (c) {
        case '"':
          Put("\\\"");
          break;
        case '\\':
          Put("\\\\");
          break;
        case '\b':
          Put("\\b");
          break;
        case '\f':
          Put("\\f");
          break;
        case '\n':
          Put("\\n");
          break;
        case '\r':
          Put("\\r");
          break;
        case '\t':
          Put("\\t");
          break;
        default:
          if (c < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            Put(std::string_view(escape, sizeof escape));
          } else {
            Put("\xEF\xBF\xBD");  // a byte that is not UTF-8
          }
      }
      ++i;
      plain = i;
    }
    Put(text.substr(plain));
  }

  void Indent(std::size_t level) {
    static constexpr char kBlanks[] =
        "                                                                ";
    std::size_t blanks = level * 2;
    while (blanks > 0) {
      const std::size_t n = std::min(blanks, sizeof kBlanks - 1);
      Put(std::string_view(kBlanks, n));
      blanks -= n;
    }
  }

  void Put(char c) {
    if (m_used == kBufferSize) Flush();
    m_buffer[m_used++] = c;
  }
  void Put(std::string_view text) {
    // Most texts are short (a name's head, a number, a unit): copied in a
    // few moves of fixed size, with no call.
    constexpr std::size_t kShort = 32;
    if (text.size() <= kShort && kBufferSize - m_used >= kShort) {
      CopyShort(m_buffer.data() + m_used, text.data(), text.size());
      m_used += text.size();
      return;
    }
    if (text.size() > kBufferSize - m_used) {
      Flush();
      if (text.size() > kBufferSize) {
        m_failed = m_failed || !m_sink->Take(text);
        return;
      }
    }
    std::memcpy(m_buffer.data() + m_used, text.data(), text.size());
    m_used += text.size();
  }
  // `size` bytes (32 at most) from `from` to `to`: the first and the last
  // few bytes of the text, which may overlap.
  static void CopyShort(char* to, const char* from, std::size_t size) {
    const auto both = [&](auto word) {
      constexpr std::size_t kWord = sizeof word;
      decltype(word) last;
      std::memcpy(&word, from, kWord);
      std::memcpy(&last, from + size - kWord, kWord);
      std::memcpy(to, &word, kWord);
      std::memcpy(to + size - kWord, &last, kWord);
    };
    struct Sixteen {
      std::uint64_t low, high;
    };
    if (size >= 16) {
      both(Sixteen{});
    } else if (size >= 8) {
      both(std::uint64_t{});
    } else if (size >= 4) {
      both(std::uint32_t{});
    } else if (size > 0) {
      to[0] = from[0];
      to[size / 2] = from[size / 2];
      to[size - 1] = from[size - 1];
    }
  }

  bool Flush() {
    if (m_used > 0 && !m_failed) {
      // The buffer is handed over whole where the sink keeps it (the file's
      // writing thread), and another comes back, rather than copied.
      m_buffer.resize(m_used);
      m_failed = !m_sink->TakeBuffer(m_buffer);
      m_buffer.resize(kBufferSize);
    }
    m_used = 0;
    return !m_failed;
  }

  struct Head {
    const char* name = nullptr;
    std::size_t size = 0;
    std::size_t level = 0;
    std::string text;
  };
  static constexpr std::size_t kHeads = 512;

  const Document& m_doc;
  TextSink* m_sink;
  std::vector<DocumentPieces::Piece>* m_cuts = nullptr;
  std::uint32_t m_cutFrom = 0;
  std::vector<Head> m_heads = std::vector<Head>(kHeads);
  std::vector<std::array<std::string, 3>> m_measureHeads;
  std::vector<std::pair<std::string, std::string>> m_measureEnds;  // by level
  struct FacetHead {
    std::uint32_t number = 0;  // 0: none yet
    int member = 0;
    std::size_t level = 0;
    std::string text;
  };
  static constexpr std::size_t kFacetHeads = 256;
  std::vector<FacetHead> m_facetHeads = std::vector<FacetHead>(kFacetHeads);
  static constexpr std::size_t kBufferSize = 64 * 1024;
  std::string m_buffer = std::string(kBufferSize, '\0');
  std::size_t m_used = 0;
  bool m_failed = false;
};

namespace {

class StringSink : public TextSink {
 public:
  explicit StringSink(std::string& text) : m_text(text) {}
  bool Take(std::string_view text) override {
    m_text.append(text);
    return true;
  }

 private:
  std::string& m_text;
};

}  // namespace

bool WriteDocument(const Document& doc, TextSink& sink) { return DocumentWriter(doc, sink).Run(); }

DocumentPieces::DocumentPieces(const Document& doc, std::size_t pieceBytes, std::uint32_t cutFrom)
    : m_doc(doc) {
  // The text around the cut lists, made now into the pieces between them.
  class Around : public TextSink {
   public:
    explicit Around(std::vector<Piece>& pieces) : m_pieces(pieces) {}
    bool Take(std::string_view text) override {
      m_pieces.back().text.append(text);
      return true;
    }

   private:
    std::vector<Piece>& m_pieces;
  };
  std::vector<Piece> planned(1);
  Around around(planned);
  DocumentWriter writer(doc, around);
  writer.CutInto(&planned, cutFrom);
  writer.Run();
  // A cut list's runs: elements that took about `pieceBytes` of the file
  // read, as its elements took on average.
  std::uint64_t elements = 0;
  for (const Piece& piece : planned) {
    if (piece.container) elements += piece.last - piece.first;
  }
  const std::uint64_t read = std::max<std::uint64_t>(doc.sourceSize, 1);
  const auto run = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(
      static_cast<std::uint64_t>(pieceBytes) * elements / read, 1, UINT32_MAX));
  for (Piece& piece : planned) {
    if (!piece.container) {
      m_pieces.push_back(std::move(piece));
      continue;
    }
    for (std::uint32_t first = piece.first; first < piece.last;) {
      const std::uint32_t last = piece.last - first > run ? first + run : piece.last;
      m_pieces.push_back({piece.container, piece.level, first, last, {}});
      first = last;
    }
  }
}

DocumentPieces::~DocumentPieces() = default;

DocumentPieces::Maker::Maker(const DocumentPieces& pieces) : m_pieces(pieces) {}

DocumentPieces::Maker::~Maker() = default;

bool DocumentPieces::Maker::Write(std::size_t index, TextSink& sink) {
  const Piece& piece = m_pieces.m_pieces[index];
  if (!piece.container) return piece.text.empty() || sink.Take(piece.text);
  if (!m_writer) m_writer = std::make_unique<DocumentWriter>(m_pieces.m_doc, sink);
  return m_writer->WriteRun(sink, *piece.container, piece.level, piece.first, piece.last);
}

std::string DocumentText(const Document& doc) {
  std::string text;
  // About the size of the file read: a text that doubled as it grew would
  // hold up to twice that at its peak.
  text.reserve(doc.sourceSize + doc.sourceSize / 16 + 4096);
  StringSink sink(text);
  WriteDocument(doc, sink);
  return text;
}

}  // namespace zemodel
