#include "keyed_file.h"

#include "key_list.h"
#include "textnum32.h"

namespace keydata {

void Section::Set(std::string_view name, std::string value, int line) {
  m_listMade = false;
  double number = 0;
  const bool isNumber = convert_todouble(value.c_str(), &number) == 0;
  const auto found = m_index.find(name);
  if (found != m_index.end()) {
    Key& key = m_keys[found->second];
    key.earlierLines.push_back(key.line);
    key.value = std::move(value);
    key.line = line;
    key.isNumber = isNumber;
    key.number = isNumber ? number : 0;
    return;
  }
  m_index.emplace(std::string(name), m_keys.size());
  m_keys.push_back(
      {std::string(name), std::move(value), line, {}, isNumber, isNumber ? number : 0});
}

const std::string& Section::KeyList(std::size_t limit, const Key** left_out) const {
  if (!m_listMade || m_listLimit != limit) {
    m_list = KeyListText(*this, limit, &m_listLeftOut);
    m_listLimit = limit;
    m_listMade = true;
  }
  *left_out = m_listLeftOut;
  return m_list;
}

const Key* Section::Find(std::string_view name) const {
  const auto found = m_index.find(name);
  return found == m_index.end() ? nullptr : &m_keys[found->second];
}

Section& KeyedFile::Add(std::string_view name, int line) {
  auto found = m_sections.find(name);
  if (found != m_sections.end()) return found->second;
  m_names.emplace_back(name);
  return m_sections.emplace(std::string(name), Section(std::string(name), line)).first->second;
}

const Section* KeyedFile::Find(std::string_view name) const {
  const auto found = m_sections.find(name);
  return found == m_sections.end() ? nullptr : &found->second;
}

}  // namespace keydata
