// The slot print: one labelled record for a text, a list or a number slot.
#include <gtest/gtest.h>

#include <string>

#include "card_fixture.h"

namespace {

using zetest::CardJob;

// Prints slots through PrintZeSlot and checks the exact text that reaches the report. The helper
// measures the report before the call and returns only what was added, so several slots can share
// one job. It also checks the call's result, 1 unless the test expects otherwise.
std::string Printed(CardJob& job, CzeSlot& slot, int expectedResult = 1) {
  const std::string before = job.Report();
  EXPECT_EQ(job.ctx.PrintZeSlot(slot), expectedResult);
  return job.Report().substr(before.size());
}

TEST(SlotPrintTest, WritesTheSlotsValueUnderTheLabel) {
  CardJob job({"A", "B"}, {});
  CzeSlot text = job.AreaSlot("CpNote");
  EXPECT_EQ(Printed(job, text), "\nXXXXXXXX=a text");
  CzeSlot list = job.ComponentSlot();
  EXPECT_EQ(Printed(job, list), "\nXXXXXXXX=A\nB");
  CzeSlot empty = job.AreaSlot();
  EXPECT_EQ(Printed(job, empty), "\nXXXXXXXX=");
  CzeSlot number = job.ComponentSlot("CpLength");
  EXPECT_EQ(Printed(job, number), "\nXXXXXXXX=2.500000  M");
  CzeSlot plain;
  // With empty units the two blanks after the number have to go too.
  plain.SetNumber(2.5, "");
  EXPECT_EQ(Printed(job, plain), "\nXXXXXXXX=2.500000");
  EXPECT_EQ(job.Errors(), "");
}

TEST(SlotPrintTest, AnInvalidSlotWritesNothing) {
  CardJob job({});
  CzeSlot invalid;
  EXPECT_EQ(Printed(job, invalid, 0), "");
}

TEST(SlotPrintTest, ATextLongerThanTheLineBufferIsWrittenWhole) {
  CardJob job({});
  // 6143 bytes, and the label, and a character of two bytes on the
  // buffer's last place.
  const std::string text = std::string(6133, 'a') + "é" + std::string(9000, 'b');
  CzeSlot slot;
  slot.SetText(text);
  EXPECT_EQ(Printed(job, slot), "\nXXXXXXXX=" + text);
  // The same text as the first item of a list: its line break and the next item must still follow.
  CzeSlot list;
  CStrList items;
  items.Append(text.c_str(), 0);
  items.Append("end", 0);
  list.SetValue(items);
  EXPECT_EQ(Printed(job, list), "\nXXXXXXXX=" + text + "\nend");
}

TEST(SlotPrintTest, NothingIsWrittenWithTheReportSwitchOff) {
  CardJob job({"A"});
  job.ctx.m_bReport = 0;
  CzeSlot list = job.ComponentSlot();
  // The result is still 1 here: a report switched off is no failure, unlike an invalid slot.
  EXPECT_EQ(Printed(job, list), "");
}

}  // namespace
