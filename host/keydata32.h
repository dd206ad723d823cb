// keydata32: keyed data files (the scaling rules file, projinfo, the card
// limits file).
//
//   ; a comment line (also # at the start of a line)
//   [section name]
//   key name = value text
//
// Section and key names are found without regard to letter case and keep the
// spelling of the file. A key given twice in a section keeps its first place
// and its last value; a section given twice is one section. A file is opened
// once and afterwards named by the same path text; opens are counted, and
// the file is forgotten when every open has been closed. Lookups are hash
// lookups. Not thread-safe: the open files are process-wide.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Opens the file at `path`. Nonzero on success. A file that is not there
// fails quietly; a file with a syntax error fails and m_printf shows
// "<path>:<line>: <what is wrong>". Opening an open path again counts one
// more open of the same contents.
int _ze_ld_31(const char* path);

// Opens `text` as if it were the contents of a file named `path` (for tests
// and hosts that hold the file in memory). Same results as _ze_ld_31.
int keydata_open_string(const char* path, std::string_view text);

// Closes one open of `path`. Nonzero when the path was open.
int _ze_ld_34(const char* path);

// One open of a keyed data file, held for a scope: the constructor opens
// `path` (_ze_ld_31) and the destructor closes that open (_ze_ld_34) on
// every path out of the scope, an exception's included. An open left behind
// would be counted on, and the next open of the path would read the
// contents of then rather than the file as it is. Not copyable; not
// thread-safe (the open files are process-wide).
class KeydataOpen {
 public:
  explicit KeydataOpen(std::string path)
      : m_path(std::move(path)), m_open(_ze_ld_31(m_path.c_str()) != 0) {}
  // An open of `text` as the contents of `path` (keydata_open_string).
  KeydataOpen(std::string path, std::string_view text)
      : m_path(std::move(path)), m_open(keydata_open_string(m_path.c_str(), text) != 0) {}
  ~KeydataOpen() { Close(); }
  KeydataOpen(const KeydataOpen&) = delete;
  KeydataOpen& operator=(const KeydataOpen&) = delete;

  // Whether the open succeeded (and was not closed yet).
  bool IsOpen() const { return m_open; }
  const char* Path() const { return m_path.c_str(); }

  // Closes the open now; nonzero when it was open and the close succeeded.
  int Close() {
    if (!m_open) return 0;
    m_open = false;
    return _ze_ld_34(m_path.c_str());
  }

 private:
  std::string m_path;
  bool m_open = false;
};

// Nonzero when the open file has the section.
int _ze_ld_27(const char* path, const char* section);

// Nonzero when the key exists; its value text is copied into `value`
// (cut to size). When the key does not exist `def` is copied instead.
int _ze_ld_10(const char* path, const char* section, const char* key, char* value, std::size_t size,
              const char* def);
template <std::size_t N>
int _ze_ld_10(const char* path, const char* section, const char* key, char (&value)[N],
              const char* def) {
  return _ze_ld_10(path, section, key, value, N, def);
}

// Nonzero when the section was read: `keys` receives the section's key
// names in file order as a list text of fewer than `size` characters. Keys
// that do not fit are left out whole (never cut), and m_printf names the
// file, the section and the first key left out.
int _ze_ld_6(const char* path, const char* section, char* keys, int size);

// Nonzero when the key exists: gives its value text, the type 'f' with the
// number when the whole value is one finite number, and 's' otherwise.
// When the key does not exist `def` is copied into `value`, the type is 's'.
int _ze_ld_8(const char* path, const char* section, const char* key, char* value, std::size_t size,
             char* type, double* number, const char* def);
template <std::size_t N>
int _ze_ld_8(const char* path, const char* section, const char* key, char (&value)[N], char* type,
             double* number, const char* def) {
  return _ze_ld_8(path, section, key, value, N, type, number, def);
}

// Where the open file at `path` writes a section (`key` null: the section's
// first [name] line) or a key (the line of the value that counts), for
// messages about the file. 0 when the file is not open or has no such
// section or key.
int keydata_line(const char* path, const char* section, const char* key);

// The section names of the open file at `path`, in the order they first
// appear and spelled as there; empty when the file is not open.
std::vector<std::string> keydata_sections(const char* path);

// Every line of the open file at `path` where the section writes the key,
// in file order: the last is the one whose value counts (keydata_line).
// Empty when the file is not open or has no such section or key.
std::vector<int> keydata_key_lines(const char* path, const char* section, const char* key);

// Every syntax error of `text`, the contents of a file shown as `shown`,
// each "<shown>:<line>: <what is wrong>" as _ze_ld_31 shows the first: the
// lines after one that cannot be read are read on (the keys after a section
// line that cannot be read are told only for what is wrong with them).
// Empty when the text is well formed.
std::vector<std::string> keydata_syntax_errors(const char* shown, std::string_view text);
