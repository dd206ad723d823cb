// Bounded text functions and the file test.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "textnum32.h"

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int text_copy(char* text, std::size_t size, std::string_view source) {
  if (text == nullptr || size == 0) return 0;
  // An empty view may hold no pointer at all, which memcpy must not get.
  if (source.empty()) {
    *text = '\0';
    return 1;
  }
  if (source.size() < size) {
    std::memcpy(text, source.data(), source.size());
    text[source.size()] = '\0';
    return 1;
  }
  // Cut before the character that does not fit whole. A UTF-8 character
  // has at most three continuation bytes; a longer run is not UTF-8 (a
  // Latin-1 text, say), and is cut where it stands rather than dropped.
  std::size_t length = size - 1;
  for (int back = 0; back < 3 && length > 0 && IsContinuation(source[length]); ++back) --length;
  std::memcpy(text, source.data(), length);
  text[length] = '\0';
  return 0;
}

int ffile_exists(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) ? 1 : 0;
}

int ffile_writable(const char* path) {
  if (path == nullptr || *path == '\0') return 0;
  struct stat info {};
  if (::stat(path, &info) != 0 || ::access(path, W_OK) != 0) return 0;
  // The superuser may write any file; a file nobody may write is read-only
  // on purpose all the same.
  if (::geteuid() == 0 && (info.st_mode & 0222) == 0) return 0;
  return 1;
}

void text_remove_trailing_blanks(char* text) {
  if (text == nullptr) return;
  std::size_t length = std::strlen(text);
  while (length > 0 && std::strchr(" \t\r\n", text[length - 1]) != nullptr) --length;
  text[length] = '\0';
}

int text_replace_all(char* text, std::size_t size, const char* from, const char* to) {
  if (text == nullptr || size == 0 || from == nullptr || *from == '\0') return 0;
  const std::string_view pattern(from);
  const std::string_view replacement(to ? to : "");
  const std::string_view source(text, strnlen(text, size));
  std::string result;
  int count = 0;
  std::size_t start = 0;
  for (std::size_t at = source.find(pattern); at != std::string_view::npos;
       at = source.find(pattern, start)) {
    result.append(source.substr(start, at - start)).append(replacement);
    start = at + pattern.size();
    ++count;
  }
  if (count == 0) return 0;
  result.append(source.substr(start));
  text_copy(text, size, result);
  return count;
}

void text_pad_end(char* text, std::size_t size, std::size_t width, char pad) {
  if (text == nullptr || size == 0) return;
  std::size_t length = strnlen(text, size - 1);
  // Width counts characters, not bytes, so that UTF-8 names line up.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (!IsContinuation(text[i])) ++characters;
  }
  while (characters < width && length + 1 < size) {
    text[length++] = pad;
    ++characters;
  }
  text[length] = '\0';
}

int text_compare_nocase(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = 0;
  while (i < common && a[i] == b[i]) ++i;  // the bytes alike need no folding
  for (; i < common; ++i) {
    const char x = Lower(a[i]);
    const char y = Lower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}
