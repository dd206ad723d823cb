// zelist: texts, text lists and list texts of the project object model.
//
// A list text is the platform's text form of a list of items: items are
// separated by commas, blanks around an item are not part of it, and an
// item may be written in double quotes to hold commas, quotes (written
// twice) or leading and trailing blanks. An empty text, or one of blanks
// only, has no items; "a,,b" has three items, the middle one empty.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Moves the first item of `list` (unquoted, cut to itemSize) into `item`
// and leaves in `list` exactly the remaining items, from the first
// character of the next item on. Gives 1 when an item was taken, 0 when the
// list had no items (then `item` is empty).
int list_pop_first(char* list, char* item, std::size_t itemSize);
template <std::size_t N>
int list_pop_first(char* list, char (&item)[N]) {
  return list_pop_first(list, item, N);
}

// Nonzero when every item of `other` is an item of `list` (exact
// comparison); a list with no items is a sublist of every list.
int list_is_sublist(const char* list, const char* other);

// The items of a list text, and the list text of items (quoted only where
// an item needs it).
std::vector<std::string> list_split(std::string_view list);
std::string list_join(const std::vector<std::string>& items);

class CzeString {
 public:
  CzeString() = default;
  CzeString(const char* text) : m_text(text ? text : "") {}  // NOLINT: implicit by design
  CzeString(std::string text) : m_text(std::move(text)) {}   // NOLINT

  const char* Text() const { return m_text.c_str(); }
  const std::string& Str() const { return m_text; }
  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }

  // 0 when equal; nonzero ignoreCase compares without regard to letter case.
  int Compare(const char* text, int ignoreCase) const;
  // Index of the last `ch`, or -1.
  int ReverseFind(char ch) const;
  // Sets the character at `index`; a NUL ends the text there. An index
  // outside the text does nothing.
  void SetAt(int index, char ch);
  // Removes trailing blanks, tabs and line ends.
  void TrimRight();
  // Removes the zeros at the end of a text that holds a decimal point
  // ("12.500" gives "12.5", "12.000" gives "12."); other texts stay.
  void TrimTrailingZeroes();

  CzeString& operator=(const char* text) {
    m_text = text ? text : "";
    return *this;
  }
  // Spelt out rather than defaulted: the public headers are C++17.
  bool operator==(const CzeString& other) const { return m_text == other.m_text; }
  bool operator!=(const CzeString& other) const { return !(*this == other); }

 private:
  std::string m_text;
};

class CStrList {
 public:
  CStrList() = default;

  // Appends one text. Returns the new length.
  int Append(const char* text, int);
  // The text at `index` (0 based); empty outside the list.
  CzeString GetTextAt(int index, void*) const;
  int GetLength() const { return static_cast<int>(m_items.size()); }
  // Appends the items of a list text. Returns the new length.
  int AppendList(const char* listText, int);
  // Length of the texts joined by `separator`, without a terminator.
  int GetTextListLen(const char* separator) const;
  // The texts joined by `separator` into buffer (cut to length, terminated).
  // Returns 1 when everything fitted.
  int GetTextList(char* buffer, int length, const char* separator) const;

  const std::vector<std::string>& Items() const { return m_items; }
  bool operator==(const CStrList& other) const { return m_items == other.m_items; }
  bool operator!=(const CStrList& other) const { return !(*this == other); }

 private:
  std::vector<std::string> m_items;
};
