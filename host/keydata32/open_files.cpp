#include "open_files.h"

#include <string>
#include <unordered_map>

#include "parser.h"
#include "textnum32.h"

namespace keydata {
namespace {

struct OpenFile {
  KeyedFile contents;
  int opens = 0;
};

// Paths are compared as texts: the callers name a file by the same text in
// every call.
struct PathHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view path) const {
    return std::hash<std::string_view>()(path);
  }
};

using OpenFiles = std::unordered_map<std::string, OpenFile, PathHash, std::equal_to<>>;

OpenFiles& Files() {
  static OpenFiles files;
  return files;
}

}  // namespace

bool Reopen(std::string_view path) {
  const auto found = Files().find(path);
  if (found == Files().end()) return false;
  ++found->second.opens;
  return true;
}

bool OpenText(std::string_view path, std::string_view text) {
  if (Reopen(path)) return true;
  OpenFile file;
  std::string error;
  if (!ParseKeyedText(path, text, file.contents, error)) {
    m_printf("%s", error.c_str());
    return false;
  }
  file.opens = 1;
  Files().emplace(std::string(path), std::move(file));
  return true;
}

bool Close(std::string_view path) {
  const auto found = Files().find(path);
  if (found == Files().end()) return false;
  if (--found->second.opens == 0) Files().erase(found);
  return true;
}

const KeyedFile* Find(std::string_view path) {
  const auto found = Files().find(path);
  return found == Files().end() ? nullptr : &found->second.contents;
}

}  // namespace keydata
