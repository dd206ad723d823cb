// The report channel and the error list dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "context/report_line.h"
#include "support/test_support.h"
#include "ze_scale.h"

namespace {

namespace fs = std::filesystem;
using zetest::ReadFile;

class ReportsTest : public ::testing::Test {
 protected:
  void Write(const char* text, int report) {
    zescale::FormatLine(ctx, "%s", text);
    ctx.AddToReport(report);
  }
  std::string Errors() {
    if (ctx.m_fpErrors) std::fflush(ctx.m_fpErrors.get());
    return ReadFile("scaleError.rep");
  }
  std::string Report() {
    if (ctx.m_fpReport) std::fflush(ctx.m_fpReport.get());
    return ReadFile("report.txt");
  }

  zetest::ScopedWorkDir dir;
  zetest::CapturedMessages messages;
  zetest::CapturedErrorList dialogs{7};
  std::unique_ptr<CzeProject> project = zetest::LoadProject(R"({"format": "ze-project 1"})");
  CzeScale ctx{"PLANT", "BASE", "rules.ini", "", "report.txt", 0, project.get()};
};

TEST_F(ReportsTest, SwitchOffDropsEveryLineAndCountsNone) {
  Write("\nrecord\n", 0);
  Write("\nerror\n", 1);
  EXPECT_EQ(Report(), "");
  EXPECT_EQ(Errors(), "");
  EXPECT_EQ(ctx.m_nErrors, 0);
  EXPECT_EQ(ctx.ShowScalingErrors(), 0);
  EXPECT_TRUE(dialogs.Dialogs().empty());
}

TEST_F(ReportsTest, LinesGoUnchangedToTheNamedReport) {
  ctx.m_bReport = 1;
  Write("\nStream|S-1", 0);
  Write("\nStream|S-2", 0);
  Write("\nfirst error\n", 1);
  Write("\nsecond error\n", 5);
  EXPECT_EQ(Report(), "\nStream|S-1\nStream|S-2");
  EXPECT_EQ(Errors(), "\nfirst error\n\nsecond error\n");
  EXPECT_EQ(ctx.m_nErrors, 2);
}

TEST_F(ReportsTest, ShowScalingErrorsListsTheWholeErrorReportEachTime) {
  ctx.m_bReport = 1;
  Write("\nerror 1\n", 1);
  Write("\nerror 2\n", 1);
  Write("\nerror 3\n", 1);
  EXPECT_EQ(ctx.m_nErrors, 3);

  EXPECT_EQ(ctx.ShowScalingErrors(), 7);
  EXPECT_EQ(ctx.ShowScalingErrors(), 7);

  ASSERT_EQ(dialogs.Dialogs().size(), 2u);
  for (const auto& shown : dialogs.Dialogs()) {
    EXPECT_EQ(shown.file, "scaleError.rep");
    EXPECT_EQ(shown.lines, (std::vector<std::string>{"error 1", "error 2", "error 3"}));
  }
  // Once shown, error lines are still counted but no longer written.
  Write("\nerror 4\n", 1);
  EXPECT_EQ(ctx.m_nErrors, 4);
  EXPECT_EQ(ReadFile("scaleError.rep"), "\nerror 1\n\nerror 2\n\nerror 3\n");
}

TEST_F(ReportsTest, CopyShowingTheErrorsLeavesTheStreamToTheOtherHolders) {
  ctx.m_bReport = 1;
  Write("\nerror 1\n", 1);
  {
    CzeScale copy(ctx);
    EXPECT_EQ(copy.ShowScalingErrors(), 7);
  }
  Write("\nerror 2\n", 1);
  EXPECT_EQ(ctx.ShowScalingErrors(), 7);
  ASSERT_EQ(dialogs.Dialogs().size(), 2u);
  EXPECT_EQ(dialogs.Dialogs()[1].lines, (std::vector<std::string>{"error 1", "error 2"}));
}

TEST_F(ReportsTest, ErrorReportGoneFromTheDiskShowsNoDialog) {
  ctx.m_bReport = 1;
  Write("\nerror\n", 1);
  fs::remove("scaleError.rep");
  EXPECT_EQ(ctx.ShowScalingErrors(), 0);
  EXPECT_TRUE(dialogs.Dialogs().empty());
  EXPECT_NE(ctx.m_fpErrors, nullptr);
}

TEST(ReportsFailureTest, ErrorReportThatCannotBeCreatedDropsLinesButCountsThem) {
  zetest::ScopedWorkDir dir;
  zetest::CapturedMessages messages;
  zetest::CapturedErrorList dialogs;
  fs::create_directory("scaleError.rep");
  auto project = zetest::LoadProject(R"({"format": "ze-project 1"})");
  CzeScale ctx("PLANT", "BASE", "rules.ini", "", "report.txt", 0, project.get());
  EXPECT_EQ(messages.Lines(),
            (std::vector<std::string>{"File: rules.ini cannot be opened",
                                      "Cannot create Report File scaleError.rep."}));
  ctx.m_bReport = 1;
  zescale::FormatLine(ctx, "\nerror\n");
  ctx.AddToReport(1);
  EXPECT_EQ(ctx.m_nErrors, 1);
  EXPECT_EQ(ctx.ShowScalingErrors(), 0);
  EXPECT_TRUE(dialogs.Dialogs().empty());
}

}  // namespace

namespace {

// A record longer than the line buffer is cut, never past the buffer and
// never inside a character: the report stays valid UTF-8.
TEST_F(ReportsTest, AnOverlongLineIsCutAtACharacterBoundary) {
  struct Case {
    std::string text;
    std::size_t kept;
  };
  const std::string fill(sizeof ctx.m_szLine - 2, 'a');  // one byte of room left
  const Case cases[] = {
      {fill + "b", fill.size() + 1},                       // fits exactly
      {fill + "\xC3\xA9", fill.size()},                    // two-byte character dropped whole
      {fill + "b\xE2\x82\xAC", fill.size() + 1},           // three-byte character after the end
      {fill.substr(1) + "\xE2\x82\xAC", fill.size() - 1},  // cut after two of its three bytes
  };
  for (const Case& c : cases) {
    zescale::FormatLine(ctx, "%s", c.text.c_str());
    EXPECT_EQ(std::string(ctx.m_szLine), c.text.substr(0, c.kept)) << c.text.size();
  }
}

// The end and the control bytes are found wherever they fall in the blocks
// the line is scanned in (8 or 16 bytes); the bytes after the end, left by a longer line before,
// are never written.
TEST_F(ReportsTest, ControlBytesAreEscapedWhereverTheyFallAndNothingPastTheEndIsWritten) {
  ctx.m_bReport = 1;
  struct Case {
    std::string line;
    std::string written;
  };
  const std::string fill(sizeof ctx.m_szLine - 1, 'x');  // the whole buffer's room
  std::vector<Case> cases = {
      {"\nV-101|Pump|\t3.5\r\n", "\nV-101|Pump|\t3.5\r\n"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},  // bytes above 0x7F
      {"~ \x7F", "~ \\x7f"},
      {fill, fill},
      {"short", "short"},  // after the whole buffer: its bytes are still there
  };
  for (std::size_t at = 0; at < 33; ++at) {  // through the first two blocks and into a third
    std::string line(36, 'a');
    line[at] = '\x1b';
    std::string written = line;
    written.replace(at, 1, "\\x1b");
    cases.push_back({line, written});
    cases.push_back({line.substr(0, at), line.substr(0, at)});  // ends there
  }
  std::string expected;
  for (const Case& c : cases) {
    std::memcpy(ctx.m_szLine, c.line.data(), c.line.size());
    ctx.m_szLine[c.line.size()] = '\0';
    ctx.AddToReport(0);
    expected += c.written;
  }
  EXPECT_EQ(Report(), expected);
}

}  // namespace
