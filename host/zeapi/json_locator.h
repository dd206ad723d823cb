// Where a member of a JSON text stands: lines and columns for load errors.
//
// The JSON tree keeps no positions, so a refused file is read a second time
// (only then) by a pass that follows member paths and notes where the
// member's key or value begins.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zemodel {

// One step of a member path: a member name or an array position.
struct PathStep {
  bool isIndex = false;
  std::size_t index = 0;
  std::string key;
};

// "areas[2].components[5].attributes.CpX"
std::string PathText(const std::vector<PathStep>& path);

// Line and column (both from 1; columns count UTF-8 characters) of a byte
// offset of `text`.
struct SourcePosition {
  std::size_t line = 1;
  std::size_t column = 1;
};
SourcePosition PositionAt(std::string_view text, std::size_t offset);

// Byte offset where the member at `path` begins: its name when `atKey`,
// otherwise its value (the root value for an empty path). Gives
// std::string_view::npos when the text has no such member.
std::size_t FindMember(std::string_view text, const std::vector<PathStep>& path, bool atKey);

// The first syntax error of a text that is not JSON: its offset and what is
// wrong. False when the text is JSON after all.
bool FindSyntaxError(std::string_view text, std::size_t* offset, std::string* what);

}  // namespace zemodel
