// The contents of one keyed data file, indexed for lookups without regard to
// letter case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "textnum32.h"

namespace keydata {

template <typename T>
using NoCaseMap = std::unordered_map<std::string, T, TextNoCaseHash, TextNoCaseEqual>;

struct Key {
  std::string name;  // spelled as in the file (its first appearance)
  std::string value;
  int line = 0;  // where the value that counts is written
  // Where the key was written before, in file order: a key given again
  // takes the new value, and those lines count for nothing.
  std::vector<int> earlierLines;
  // The value read as one finite number (convert_todouble), made when the
  // value is set: a job asks for the same key once per object it scales.
  bool isNumber = false;
  double number = 0;
};

// Keys in file order; `index` finds a key's place by its name.
class Section {
 public:
  Section(std::string name, int line) : m_name(std::move(name)), m_line(line) {}
  const std::string& Name() const { return m_name; }
  // The line of the section's first [name] line.
  int Line() const { return m_line; }
  const std::vector<Key>& Keys() const { return m_keys; }
  // A key seen before keeps its place and takes the new value.
  void Set(std::string_view name, std::string value, int line);
  const Key* Find(std::string_view name) const;
  // The key list text of at most `limit` characters (see KeyListText),
  // made once for a limit and kept until a key is set.
  const std::string& KeyList(std::size_t limit, const Key** left_out) const;
  // True the first time only: a key list that does not fit is told once per
  // open file, not once per lookup of a job that asks for it thousands of
  // times.
  bool FirstCutOfKeyList() const { return !std::exchange(m_cutTold, true); }

 private:
  std::string m_name;
  int m_line = 0;
  std::vector<Key> m_keys;
  NoCaseMap<std::size_t> m_index;
  mutable bool m_cutTold = false;
  mutable bool m_listMade = false;
  mutable std::size_t m_listLimit = 0;
  mutable std::string m_list;
  mutable const Key* m_listLeftOut = nullptr;
};

class KeyedFile {
 public:
  // The section of that name, made (beginning at `line`) when the file has
  // none yet.
  Section& Add(std::string_view name, int line);
  const Section* Find(std::string_view name) const;
  // The section names in the order they first appear.
  const std::vector<std::string>& Names() const { return m_names; }

 private:
  NoCaseMap<Section> m_sections;
  std::vector<std::string> m_names;
};

}  // namespace keydata
