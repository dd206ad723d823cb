// List texts: items separated by commas, optionally in double quotes.
//
// A comma followed by blanks only ends the list without starting another
// item, so that taking items off one by one (list_pop_first) and splitting
// the whole text (list_split) always agree.
#include <cstring>
#include <unordered_set>

#include "textnum32.h"
#include "zelist.h"

namespace {

constexpr std::size_t kEnd = std::string_view::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::size_t SkipBlanks(std::string_view text, std::size_t position) {
  while (position < text.size() && IsBlank(text[position])) ++position;
  return position;
}

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool HasItems(std::string_view text) { return SkipBlanks(text, 0) < text.size(); }

// Reads the item at `position` into *item. Gives where the next item begins
// (its first character that is not a blank), or kEnd after the last item.
std::size_t ReadItem(std::string_view text, std::size_t position, std::string* item) {
  position = SkipBlanks(text, position);
  item->clear();
  if (position < text.size() && text[position] == '"') {
    ++position;
    while (position < text.size()) {
      const char c = text[position++];
      if (c != '"') {
        item->push_back(c);
      } else if (position < text.size() && text[position] == '"') {
        item->push_back('"');
        ++position;
      } else {
        break;  // the closing quote
      }
    }
  }
  // Unquoted, the item runs to the next comma; after a closing quote,
  // whatever stands before the comma still belongs to it.
  const std::size_t comma = text.find(',', position);
  const std::size_t stop = comma == kEnd ? text.size() : comma;
  std::string_view rest = TrimEnd(text.substr(position, stop - position));
  if (item->empty()) rest = rest.substr(SkipBlanks(rest, 0));
  item->append(rest);
  if (comma == kEnd) return kEnd;
  const std::size_t next = SkipBlanks(text, comma + 1);
  return next < text.size() ? next : kEnd;
}

bool NeedsQuotes(const std::string& item, bool last) {
  if (item.empty()) return last;  // an empty last item would vanish unquoted
  return item.front() == '"' || IsBlank(item.front()) || IsBlank(item.back()) ||
         item.find(',') != std::string::npos;
}

}  // namespace

int list_pop_first(char* list, char* item, std::size_t itemSize) {
  if (item && itemSize > 0) item[0] = '\0';
  if (!list) return 0;
  const std::string_view text(list);
  if (!HasItems(text)) {
    list[0] = '\0';
    return 0;
  }
  std::string first;
  const std::size_t next = ReadItem(text, 0, &first);
  if (item) text_copy(item, itemSize, first);
  if (next == kEnd) {
    list[0] = '\0';
  } else {
    std::memmove(list, list + next, text.size() - next + 1);  // with the terminator
  }
  return 1;
}

std::vector<std::string> list_split(std::string_view list) {
  std::vector<std::string> items;
  if (!HasItems(list)) return items;
  std::size_t position = 0;
  while (position != kEnd) {
    std::string item;
    position = ReadItem(list, position, &item);
    items.push_back(std::move(item));
  }
  return items;
}

std::string list_join(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ", ";
    const std::string& item = items[i];
    if (!NeedsQuotes(item, i + 1 == items.size())) {
      text += item;
      continue;
    }
    text += '"';
    for (char c : item) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

int list_is_sublist(const char* list, const char* other) {
  const std::vector<std::string> all = list_split(list ? list : "");
  const std::unordered_set<std::string> known(all.begin(), all.end());
  for (const std::string& item : list_split(other ? other : "")) {
    if (known.count(item) == 0) return 0;
  }
  return 1;
}
