// The keyed data files open in the process, by path text.
#pragma once

#include <cstdint>
#include <string_view>

#include "keyed_file.h"

namespace keydata {

// Opens `text` as the contents of `path`, or counts one more open when the
// path is open already (its contents stay). False, with the syntax error
// shown by m_printf, when the text does not parse.
bool OpenText(std::string_view path, std::string_view text);
// Counts one more open of `path` when it is open already.
bool Reopen(std::string_view path);
// Closes one open; false when the path is not open.
bool Close(std::string_view path);
// The open file, or null.
const KeyedFile* Find(std::string_view path);
// Counts the changes to the set of open files (a file opened or forgotten):
// what was found before stays valid while this count stays the same.
std::uint64_t Changes();

}  // namespace keydata
