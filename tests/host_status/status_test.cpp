/*
 * Drives the progress window through status_init, status_write and status_close, first against a
 * capturing sink, then against the default sink that draws on standard error. The default sink's
 * tests pass their calls to DefaultSinkOutput, which sets the mode and collects the text, while
 * ScopedColumns fixes the line width. Sink, mode and COLUMNS outlive a single call, so the helpers
 * put them back for the next test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pgwin.h"
#include "support/test_support.h"

namespace {

// Gives the default sink a fixed width where standard error is no terminal.
class ScopedColumns {
 public:
  explicit ScopedColumns(const char* columns) {
    // The old value is copied before setenv runs, because setenv may invalidate the pointer that
    // getenv gave.
    if (const char* old = std::getenv("COLUMNS")) m_old = old;
    ::setenv("COLUMNS", columns, 1);
  }
  ~ScopedColumns() {
    // An empty m_old stands for a variable that was not set, so it is removed again rather than
    // set to an empty text.
    if (m_old.empty()) {
      ::unsetenv("COLUMNS");
    } else {
      ::setenv("COLUMNS", m_old.c_str(), 1);
    }
  }

 private:
  std::string m_old;
};

// Runs `calls` against the default sink in `mode` and gives what it wrote.
template <typename Calls>
std::string DefaultSinkOutput(StatusMode mode, Calls calls) {
  status_set_mode(mode);
  testing::internal::CaptureStderr();
  calls();
  std::string output = testing::internal::GetCapturedStderr();
  // The mode goes back to Auto, not to whatever was set before the call.
  status_set_mode(StatusMode::Auto);
  return output;
}

std::string Padded(std::string text, std::size_t width) {
  // resize cuts a longer text as well as filling a shorter one. The blanks matter because a line
  // redrawn after "\r" must cover what a longer one left behind.
  text.resize(width, ' ');
  return text;
}

TEST(Status, CallsGoToTheSinkInPlace) {
  zetest::CapturedStatus status;
  EXPECT_EQ(status_init("Change Plant Capacity", "", ""), 1);
  EXPECT_EQ(status_write(3, 4, "Scaling up the project. Please wait ..."), 1);
  // A null text is accepted and reaches the sink as an empty one.
  EXPECT_EQ(status_write(12, 3, nullptr), 1);
  status_close();
  status_close();  // closing a closed window does nothing
  EXPECT_EQ(status.inits, std::vector<std::string>{"Change Plant Capacity"});
  ASSERT_EQ(status.writes.size(), 2u);
  EXPECT_EQ(status.writes[0].progress, 3);
  EXPECT_EQ(status.writes[0].line, 4);
  EXPECT_EQ(status.writes[0].text, "Scaling up the project. Please wait ...");
  EXPECT_EQ(status.writes[1].text, "");
  EXPECT_EQ(status.closes, 1);
}

TEST(Status, SetSinkGivesThePreviousOne) {
  zetest::CapturedStatus outer;
  {
    zetest::CapturedStatus inner;
    // Setting the sink that is already in place returns that same sink, which shows that inner
    // took over when it was constructed.
    EXPECT_EQ(status_set_sink(&inner), &inner);
    status_write(1, 3, "inner");
  }
  // The end of the block destroyed inner, which must have put outer back for this write to arrive
  // there.
  status_write(2, 3, "outer");
  ASSERT_EQ(outer.writes.size(), 1u);
  EXPECT_EQ(outer.writes[0].text, "outer");
  EXPECT_EQ(status_set_sink(&outer), &outer);
}

TEST(Status, DefaultSinkDrawsOneProgressLineCutToTheWidth) {
  // A width of 41 gives lines of 40 characters. "[  3%] " takes 7 of them, which leaves 33 for the
  // text and cuts it after "Please wa".
  ScopedColumns columns("41");
  const std::string output = DefaultSinkOutput(StatusMode::Always, [] {
    status_init("Change Plant Capacity", "", "");
    status_write(3, 4, "Scaling up the project. Please wait ...");
    status_write(42, 4, "Scaling up project area: Main");
    status_write(42, 3, "");
    status_close();
  });
  // The first write is drawn at once; the last state at the latest on close.
  // A log (no terminal) keeps the last state on its own line.
  const std::string first = "\r[  3%] Scaling up the project. Please wa";
  const std::string last = "\r" + Padded("[ 42%] Scaling up project area: Main", 40) + "\n";
  // The size is checked first because the subtraction below would wrap around on a shorter output.
  // What lies between the first and last line is left open, since it depends on when redraws
  // happen.
  ASSERT_GE(output.size(), first.size() + last.size());
  EXPECT_EQ(output.substr(0, first.size()), first);
  EXPECT_EQ(output.substr(output.size() - last.size()), last);
}

TEST(Status, DefaultSinkShowsPhaseThenComponent) {
  ScopedColumns columns("200");
  const std::string output = DefaultSinkOutput(StatusMode::Always, [] {
    status_init("Change Plant Capacity", "", "");
    status_write(7, 4, "Scaling up project area: Main");
    status_write(7, 3, "Scaling up project component: P-101");
    status_close();
  });
  const std::string last =
      "[  7%] Scaling up project area: Main Scaling up project component: P-101";
  EXPECT_NE(output.find("\r" + Padded(last, 199) + "\n"), std::string::npos) << output;
}

TEST(Status, DefaultSinkDrawsNothingWhenNeverOrNotATerminal) {
  // Auto draws nothing here because the capture sends standard error to a file, which is no
  // terminal.
  for (StatusMode mode : {StatusMode::Never, StatusMode::Auto}) {
    const std::string output = DefaultSinkOutput(mode, [] {
      status_init("Change Plant Capacity", "", "");
      status_write(50, 4, "Scaling up the project. Please wait ...");
      status_close();
    });
    EXPECT_EQ(output, "");
  }
}

TEST(Status, DefaultSinkDrawsNothingOutsideAnOpenWindow) {
  const std::string output = DefaultSinkOutput(StatusMode::Always, [] {
    // There is no status_init before this write, so even Always has no window to draw in.
    status_write(50, 4, "Scaling up the project. Please wait ...");
    status_close();
  });
  EXPECT_EQ(output, "");
}

TEST(Status, ManyWritesAreNotEachDrawn) {
  // A drawn line is "\r" and 59 characters, 60 bytes. The bound of 60000 bytes at the end
  // therefore leaves room for fewer than 1000 lines out of 100001 writes.
  ScopedColumns columns("60");
  const std::string output = DefaultSinkOutput(StatusMode::Always, [] {
    status_init("Change Plant Capacity", "", "");
    // i / 1000 runs from 0 to 99, so each percentage is written 1000 times in a row.
    for (int i = 0; i < 100000; ++i) status_write(i / 1000, 3, "Scaling up project component");
    status_write(100, 3, "done");
    status_close();
  });
  const std::string last = "\r" + Padded("[100%] done", 59) + "\n";
  ASSERT_GE(output.size(), last.size());
  EXPECT_EQ(output.substr(output.size() - last.size()), last);
  // A line a write would be 6 MB; the redraw limit keeps it to a few lines.
  EXPECT_LT(output.size(), 100000u * 60 / 100);
}

}  // namespace
