// The keyed data file functions of the module's interface.
#include <fstream>
#include <sstream>

#include "key_list.h"
#include "keydata32.h"
#include "open_files.h"
#include "textnum32.h"

namespace {

const keydata::Key* FindKey(const char* path, const char* section, const char* key) {
  if (path == nullptr || section == nullptr || key == nullptr) return nullptr;
  const keydata::KeyedFile* file = keydata::Find(path);
  if (file == nullptr) return nullptr;
  const keydata::Section* found = file->Find(section);
  return found == nullptr ? nullptr : found->Find(key);
}

}  // namespace

int _ze_ld_31(const char* path) {
  if (path == nullptr) return 0;
  if (keydata::Reopen(path)) return 1;
  // A file that is not there fails quietly: the caller has its own message.
  if (!ffile_exists(path)) return 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return 0;
  return keydata::OpenText(path, text.str()) ? 1 : 0;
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
  const keydata::KeyedFile* file = keydata::Find(path);
  return file != nullptr && file->Find(section) != nullptr ? 1 : 0;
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
  const keydata::KeyedFile* file = keydata::Find(path);
  const keydata::Section* found = file ? file->Find(section) : nullptr;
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
  const keydata::KeyedFile* file = keydata::Find(path);
  const keydata::Section* found = file ? file->Find(section) : nullptr;
  if (found == nullptr) return 0;
  if (key == nullptr) return found->Line();
  const keydata::Key* k = found->Find(key);
  return k ? k->line : 0;
}

std::vector<std::string> keydata_sections(const char* path) {
  const keydata::KeyedFile* file = path ? keydata::Find(path) : nullptr;
  return file ? file->Names() : std::vector<std::string>();
}
