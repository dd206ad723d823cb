// List texts and the text helpers: any text taken apart and put together
// again, and every bounded text function on buffers of several sizes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "textnum32.h"
#include "zelist.h"

namespace {

void Terminated(const char* text, std::size_t size) {
  if (std::strlen(text) >= size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = zefuzz::Parts(zefuzz::AsText(data, size), 3);
  const std::string list = zefuzz::CString(parts[0]);
  const std::string other = zefuzz::CString(parts[1]);
  const std::string third = zefuzz::CString(parts[2]);

  // The items of a list text join into a list text of the same items.
  const std::vector<std::string> items = list_split(list);
  if (list_split(list_join(items)) != items) std::abort();

  // Popping takes the same items, one at a time (cut to the buffer).
  std::vector<char> popped(list.begin(), list.end());
  popped.push_back('\0');
  char item[128];
  std::size_t count = 0;
  while (list_pop_first(popped.data(), item)) {
    Terminated(item, sizeof item);
    if (count >= items.size()) std::abort();
    ++count;
  }
  if (count != items.size()) std::abort();
  char small[3];
  std::vector<char> again(list.begin(), list.end());
  again.push_back('\0');
  while (list_pop_first(again.data(), small)) Terminated(small, sizeof small);

  list_is_sublist(list.c_str(), other.c_str());
  if (!list_is_sublist(list.c_str(), list.c_str())) std::abort();

  CStrList strings;
  strings.AppendList(list.c_str(), 0);
  strings.Append(other.c_str(), 0);
  const int length = strings.GetTextListLen(third.c_str());
  for (const int bufferSize : {1, 4, length + 1}) {
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize), 'x');
    strings.GetTextList(buffer.data(), bufferSize, third.c_str());
    Terminated(buffer.data(), buffer.size());
  }

  CzeString text(list);
  text.Compare(other.c_str(), 1);
  text.ReverseFind(third.empty() ? '.' : third[0]);
  text.SetAt(static_cast<int>(other.size()), third.empty() ? 0 : third[0]);
  text.TrimRight();
  text.TrimTrailingZeroes();

  for (const std::size_t bufferSize : {std::size_t{1}, std::size_t{6}, std::size_t{512}}) {
    std::vector<char> buffer(bufferSize + 1, 'x');
    text_copy(buffer.data(), bufferSize, list);
    Terminated(buffer.data(), bufferSize);
    text_replace_all(buffer.data(), bufferSize, other.c_str(), third.c_str());
    Terminated(buffer.data(), bufferSize);
    text_pad_end(buffer.data(), bufferSize, other.size() % 600, '.');
    Terminated(buffer.data(), bufferSize);
    text_remove_trailing_blanks(buffer.data());
  }
  text_compare_nocase(list, other);
  return 0;
}
