// The slot print: a slot's text, list or number as one labelled record of
// the scaling report.
#include <cstdio>
#include <string>
#include <vector>

#include "context/report_line.h"
#include "ze_scale.h"

namespace {

constexpr const char* kLabel = "\nXXXXXXXX=";

// The list's texts joined with a line break between them.
std::string JoinedList(const CzeSlot& slot) {
  const CStrList list = slot.List();
  // The joined length leaves out the terminator, which the buffer needs.
  std::vector<char> buffer(static_cast<std::size_t>(list.GetTextListLen("\n")) + 1, '\0');
  list.GetTextList(buffer.data(), static_cast<int>(buffer.size()), "\n");
  return buffer.data();
}

std::string NumberText(const CzeSlot& slot) {
  char number[512];
  std::snprintf(number, sizeof number, "%f", slot.Number());
  std::string text = number;
  if (slot.HasUnits()) text.append("  ").append(slot.Units());
  return text;
}

}  // namespace

int CzeScale::PrintZeSlot(CzeSlot& slot) {
  if (!slot.IsValid()) return 0;
  std::string value;
  if (slot.IsText()) {
    value = slot.Text();
  } else if (slot.IsList()) {
    value = JoinedList(slot);
  } else if (slot.IsNumber()) {
    value = NumberText(slot);
  } else {
    return 1;
  }
  // A text longer than the line buffer is written whole, never cut.
  zescale::ReportWhole(*this, kLabel + value);
  return 1;
}
