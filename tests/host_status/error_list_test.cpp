/*
 * Runs a report file of scale errors through qwt_dlgs_show_scale_errors and checks which lines
 * reach the list and what comes back. The file's non-empty lines go to the sink in place, whose
 * answer becomes the result; a file that cannot be read gives 0. Tests that write files do so in a
 * ScopedWorkDir, so their relative names belong to that test.
 */
#include <gtest/gtest.h>

#include "qwtdlg32.h"
#include "support/test_support.h"

namespace {

// Holds an empty line, a line of blanks, and one kept line ended by CR LF and one by LF alone, so
// the CR must go too.
const char kReport[] =
    "\n"
    "E-101 CpDesignPressure scaled value is beyond limit. Original value      10.00 is "
    "retained.\r\n"
    "   \n"
    "\n"
    "P-101 Quoted cost/item scaled value is beyond limit. Original value is     500.00 retained.\n";

TEST(ErrorList, TheSinkGetsTheNonEmptyLinesAndGivesTheResult) {
  zetest::ScopedWorkDir dir;
  zetest::WriteFile("scaleError.rep", kReport);
  // 7 differs from the 0 of an unreadable file and the 1 of the default sink, so it can only come
  // from this sink.
  zetest::CapturedErrorList dialogs(7);
  EXPECT_EQ(qwt_dlgs_show_scale_errors(GetActiveWindow(), "scaleError.rep"), 7);
  ASSERT_EQ(dialogs.Dialogs().size(), 1u);
  EXPECT_EQ(dialogs.Dialogs()[0].file, "scaleError.rep");
  EXPECT_EQ(dialogs.Dialogs()[0].lines,
            (std::vector<std::string>{
                "E-101 CpDesignPressure scaled value is beyond limit. Original value      10.00 "
                "is retained.",
                "P-101 Quoted cost/item scaled value is beyond limit. Original value is     "
                "500.00 retained."}));
}

TEST(ErrorList, AFileThatCannotBeReadGivesZero) {
  zetest::ScopedWorkDir dir;
  zetest::CapturedErrorList dialogs;
  std::filesystem::create_directory("folder");
  EXPECT_EQ(qwt_dlgs_show_scale_errors(nullptr, "absent.rep"), 0);
  EXPECT_EQ(qwt_dlgs_show_scale_errors(nullptr, "folder"), 0);
  EXPECT_EQ(qwt_dlgs_show_scale_errors(nullptr, nullptr), 0);
  // The result alone would not show that the sink was left uncalled.
  EXPECT_TRUE(dialogs.Dialogs().empty());
}

TEST(ErrorList, TheDefaultSinkPrintsANumberedList) {
  zetest::ScopedWorkDir dir;
  // The numbers count kept lines: "second" is the fourth line of the file but is printed as 2.
  zetest::WriteFile("errors.rep", "\nfirst\n\nsecond\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(qwt_dlgs_show_scale_errors(nullptr, "errors.rep"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "  1. first\n  2. second\n");
}

TEST(ErrorList, NoActiveWindowOnThisPlatform) { EXPECT_EQ(GetActiveWindow(), nullptr); }

}  // namespace
