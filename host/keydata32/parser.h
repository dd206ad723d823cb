// Reads the text of a keyed data file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "keyed_file.h"

namespace keydata {

// The longest value text; the callers read values into 6144-character buffers.
constexpr std::size_t kMaxValueLength = 6143;

// Fills `file` from `text`, the contents of the file at `path`. On a syntax
// error gives false and sets `error` to "<path>:<line>: <what is wrong>";
// `file` is then incomplete and is to be dropped.
bool ParseKeyedText(std::string_view path, std::string_view text, KeyedFile& file,
                    std::string& error);

// Every syntax error of `text`, each as ParseKeyedText gives the first,
// reading on after each line that cannot be read.
std::vector<std::string> KeyedTextErrors(std::string_view path, std::string_view text);

}  // namespace keydata
