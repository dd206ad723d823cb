// The keyed data file functions of the module's interface.
#include <cstdint>
#include <string>

#include "key_list.h"
#include "keydata32.h"
#include "open_files.h"
#include "parser.h"
#include "textnum32.h"

namespace {

// The section of the open file at `path`, or null. The last one found is
// kept with the texts it was asked by: a job asks for the keys of one
// section, one after the other, for every object it scales. The same texts
// give the same section while no file is opened or forgotten.
const keydata::Section* FindSection(const char* path, const char* section) {
  struct LastFound {
    std::string path;
    std::string section;
    const keydata::Section* found = nullptr;
    std::uint64_t changes = ~std::uint64_t{0};
  };
  static LastFound last;
  if (last.changes == keydata::Changes() && last.path == path && last.section == section) {
    return last.found;
  }
  const keydata::KeyedFile* file = keydata::Find(path);
  const keydata::Section* found = file ? file->Find(section) : nullptr;
  last.path = path;
  last.section = section;
  last.found = found;
  last.changes = keydata::Changes();
  return found;
}

const keydata::Key* FindKey(const char* path, const char* section, const char* key) {
  if (path == nullptr || section == nullptr || key == nullptr) return nullptr;
  const keydata::Section* found = FindSection(path, section);
  return found == nullptr ? nullptr : found->Find(key);
}

}  // namespace

int _ze_ld_31(const char* path) {
  if (path == nullptr) return 0;
  if (keydata::Reopen(path)) return 1;
  // A file that is not there fails quietly: the caller has its own message.
  if (!ffile_exists(path)) return 0;
  std::string text;
  if (ffile_read_text(path, &text) != 0) return 0;
  return keydata::OpenText(path, text) ? 1 : 0;
}

int keydata_open_string(const char* path, std::string_view text) {
  if (path == nullptr) return 0;
  return keydata::OpenText(path, text) ? 1 : 0;
}

int _ze_ld_34(const char* path) {
  if (path == nullptr) return 0;
  return keydata::Close(path) ? 1 : 0;
}

int _ze_ld_27(const char* path, const char* section) {
  if (path == nullptr || section == nullptr) return 0;
  return FindSection(path, section) != nullptr ? 1 : 0;
}

int _ze_ld_10(const char* path, const char* section, const char* key, char* value, std::size_t size,
              const char* def) {
  const keydata::Key* found = FindKey(path, section, key);
  if (found == nullptr) {
    text_copy(value, size, def ? def : "");
    return 0;
  }
  text_copy(value, size, found->value);
  return 1;
}

int _ze_ld_6(const char* path, const char* section, char* keys, int size) {
  const std::size_t capacity = size > 0 ? static_cast<std::size_t>(size) : 0;
  text_copy(keys, capacity, "");
  if (path == nullptr || section == nullptr) return 0;
  const keydata::Section* found = FindSection(path, section);
  if (found == nullptr) return 0;
  const keydata::Key* left_out = nullptr;
  const std::string& list = found->KeyList(capacity > 0 ? capacity - 1 : 0, &left_out);
  text_copy(keys, capacity, list);
  if (left_out != nullptr && found->FirstCutOfKeyList()) {
    m_printf(
        "%s: [%s]: the key list does not fit in %d characters; keys from \"%s\" on are left out",
        path, found->Name().c_str(), size > 0 ? size - 1 : 0, left_out->name.c_str());
  }
  return 1;
}

int _ze_ld_8(const char* path, const char* section, const char* key, char* value, std::size_t size,
             char* type, double* number, const char* def) {
  const keydata::Key* found = FindKey(path, section, key);
  if (found == nullptr) {
    text_copy(value, size, def ? def : "");
    if (type != nullptr) *type = 's';
    return 0;
  }
  text_copy(value, size, found->value);
  if (type != nullptr) *type = found->isNumber ? 'f' : 's';
  if (found->isNumber && number != nullptr) *number = found->number;
  return 1;
}

int keydata_line(const char* path, const char* section, const char* key) {
  if (path == nullptr || section == nullptr) return 0;
  const keydata::Section* found = FindSection(path, section);
  if (found == nullptr) return 0;
  if (key == nullptr) return found->Line();
  const keydata::Key* k = found->Find(key);
  return k ? k->line : 0;
}

std::vector<std::string> keydata_sections(const char* path) {
  const keydata::KeyedFile* file = path ? keydata::Find(path) : nullptr;
  return file ? file->Names() : std::vector<std::string>();
}

std::vector<int> keydata_key_lines(const char* path, const char* section, const char* key) {
  const keydata::Key* found = FindKey(path, section, key);
  if (found == nullptr) return {};
  std::vector<int> lines = found->earlierLines;
  lines.push_back(found->line);
  return lines;
}

std::vector<std::string> keydata_syntax_errors(const char* shown, std::string_view text) {
  return keydata::KeyedTextErrors(shown ? shown : "", text);
}
