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

std::uint64_t g_changes = 0;

// The last path found: a job names the same file in every look-up, so its
// path is compared as it is instead of hashed again.
struct LastFound {
  std::string path;
  const KeyedFile* file = nullptr;
  std::uint64_t changes = ~std::uint64_t{0};
};
LastFound g_last;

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
  ++g_changes;
  return true;
}

bool Close(std::string_view path) {
  const auto found = Files().find(path);
  if (found == Files().end()) return false;
  if (--found->second.opens == 0) {
    Files().erase(found);
    ++g_changes;
  }
  return true;
}

const KeyedFile* Find(std::string_view path) {
  if (g_last.changes == g_changes && g_last.path == path) return g_last.file;
  const auto found = Files().find(path);
  const KeyedFile* file = found == Files().end() ? nullptr : &found->second.contents;
  g_last.path.assign(path);
  g_last.file = file;
  g_last.changes = g_changes;
  return file;
}

std::uint64_t Changes() { return g_changes; }

}  // namespace keydata
