/*
 * Turns arbitrary bytes into valid UTF-8 that is escaped for HTML, for XML or for a JSON string.
 * AsUtf8, PutHtml and PutJsonString share one scanner, EachPiece, and differ in the bytes they let
 * through, in how they write the other ASCII ones and in where the output goes. PutXmlText has a
 * loop of its own, since it must look ahead of an underscore and rewrite two particular three-byte
 * characters. Whatever is not ASCII is measured by text_utf8_length, where 0 means that no
 * character starts at that byte.
 */
#include "text.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "textnum32.h"

namespace zejob {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Puts runs of ASCII bytes that `plain` passes as they are, calls
// `ascii(c)` for the other ASCII bytes, and puts the other characters as
// they are (U+FFFD for what is not UTF-8), each piece by `put(bytes, size)`.
template <typename Plain, typename Ascii, typename Put>
void EachPiece(std::string_view text, Plain plain, Ascii ascii, Put put) {
  // `plain` must refuse every byte from 0x80 up: what it passes is put without a UTF-8 check.
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size() && plain(static_cast<unsigned char>(text[run]))) ++run;
    // The run is empty when the text starts with a special character or two of them are
    // neighbours, so `put` must accept a size of 0.
    put(text.data() + i, run - i);
    i = run;
    if (i == text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ascii(static_cast<char>(c));
      ++i;
      continue;
    }
    const std::size_t length = text_utf8_length(text, i);
    if (length == 0) {
      put(kReplacement.data(), kReplacement.size());
      // Only one byte is skipped, so the next is judged by itself: C3 28 gives U+FFFD and then
      // "(".
      ++i;
    } else {
      put(text.data() + i, length);
      i += length;
    }
  }
}

// EachPiece, appending to `out`.
template <typename Plain, typename Ascii>
void PutEach(std::string& out, std::string_view text, Plain plain, Ascii ascii) {
  EachPiece(text, plain, ascii,
            [&](const char* bytes, std::size_t size) { out.append(bytes, size); });
}

}  // namespace

std::string AsUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // `plain` passes all of ASCII here, so the second function is not called.
  PutEach(
      out, text, [](unsigned char c) { return c < 0x80; }, [&](char c) { out += c; });
  return out;
}

bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Most texts are ASCII: eight bytes at a time.
    std::uint64_t word = 0;
    if (i + sizeof word <= text.size()) {
      std::memcpy(&word, text.data() + i, sizeof word);
      // The mask tests the top bit of each of the eight bytes, so byte order does not matter. A
      // word with a non-ASCII byte falls through to the single steps below, and the word test is
      // tried again after each.
      if ((word & 0x8080808080808080ULL) == 0) {
        i += sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = text_utf8_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void PutHtml(std::string& out, std::string_view text) {
  const auto plain = [](unsigned char c) {
    return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
  };
  PutEach(out, text, plain, [&](char c) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\t':
      case '\n':
      case '\r':
        out += c;
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += kReplacement;
        } else {
          out += c;
        }
    }
  });
}

void PutXmlText(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto escape = [&](unsigned code) {
    out += "_x";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
    out += '_';
  };
  const auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size()) {
      const unsigned char c = static_cast<unsigned char>(text[run]);
      // An underscore ends the run because it may need escaping; 0x7F stays in it, unlike in
      // PutHtml.
      if (c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '_') break;
      ++run;
    }
    out.append(text.data() + i, run - i);
    i = run;
    if (i == text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = text_utf8_length(text, i);
      if (length == 0) {
        out += kReplacement;
        ++i;
        continue;
      }
      // U+FFFE is EF BF BE and U+FFFF is EF BF BF: masking the lowest bit matches both, and that
      // bit then picks the code to escape.
      if (length == 3 && c == 0xEF && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
          (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
        escape(0xFFFE | (static_cast<unsigned char>(text[i + 2]) & 1));
      } else {
        out.append(text.data() + i, length);
      }
      i += length;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\t':
      case '\n':
        out += static_cast<char>(c);
        break;
      case '\r':
        out += "&#13;";
        break;
      case '_':
        // Seven characters must be left for a whole escape. Only the underscore is replaced, so
        // "_x0041_" becomes "_x005F_x0041_" and reads back as the literal text.
        if (i + 6 < text.size() && text[i + 1] == 'x' && hex(text[i + 2]) && hex(text[i + 3]) &&
            hex(text[i + 4]) && hex(text[i + 5]) && text[i + 6] == '_') {
          escape('_');
        } else {
          out += '_';
        }
        break;
      default:
        escape(c);
    }
    ++i;
  }
}

namespace {

// The bytes a JSON string in an HTML script element holds as they are.
constexpr auto kJsonPlain = [] {
  // Control characters and bytes from 0x80 stay false, so EachPiece escapes the former and checks
  // the latter.
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) {
    plain[c] = c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
  }
  return plain;
}();

}  // namespace

char* PutJsonString(char* out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto put = [&](const char* bytes, std::size_t size) {
    std::memcpy(out, bytes, size);
    out += size;
  };
  *out++ = '"';
  EachPiece(
      text, [](unsigned char c) { return kJsonPlain[c]; },
      [&](char c) {
        if (c == '"' || c == '\\') {
          *out++ = '\\';
          *out++ = c;
        } else {
          const auto u = static_cast<unsigned char>(c);
          put("\\u00", 4);
          *out++ = kHex[u >> 4];
          *out++ = kHex[u & 15];
        }
      },
      put);
  *out++ = '"';
  return out;
}

}  // namespace zejob
