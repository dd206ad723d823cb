// The parts of project object names. An area's name begins with an
// 8-character prefix ("AREA    "), a component's with its 14-character item
// type code, followed by the object's own name.
//
// Names are UTF-8, and these counts are characters, not bytes: a cut never
// falls inside a character, and a name whose code holds a letter such as
// "É" keeps its columns as they were in a one-byte code page.
#pragma once

#include <cstddef>
#include <string_view>

namespace zescale {

// Characters of an area's name before its own name.
constexpr std::size_t kAreaPrefixLength = 8;
// Characters of a component's item type code, at the start of its name.
constexpr std::size_t kItemTypeLength = 14;

// The byte offset where the first `count` characters of `text` end; the
// text's length when it has no more characters than that.
inline std::size_t CharacterOffset(std::string_view text, std::size_t count) {
  if (count == 0) return 0;
  if (text.size() <= count) return text.size();  // no more characters than bytes
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (characters == count) return i;
    ++characters;
  }
  return text.size();
}

// At most `count` characters of `text` from character `from` (counted from
// 0) on; empty when the text has no more than `from` characters.
inline std::string_view Characters(std::string_view text, std::size_t from,
                                   std::size_t count = std::string_view::npos) {
  text.remove_prefix(CharacterOffset(text, from));
  return text.substr(0, CharacterOffset(text, count));
}

}  // namespace zescale
