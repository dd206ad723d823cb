#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"
#include "textnum32.h"

namespace {

TEST(TextCopy, CopiesWholeTextsAndCutsAtCharacterBoundaries) {
  const struct {
    const char* source;
    std::size_t size;
    int whole;
    const char* expected;
  } cases[] = {
      {"abc", 4, 1, "abc"},
      {"abcd", 4, 0, "abc"},
      {"", 1, 1, ""},
      {"x", 1, 0, ""},
      // "é" is two bytes, "€" three: a cut inside one drops it whole.
      {"ab\xC3\xA9", 4, 0, "ab"},
      {"ab\xC3\xA9", 5, 1, "ab\xC3\xA9"},
      {"a\xE2\x82\xAC", 3, 0, "a"},
      {"a\xE2\x82\xAC", 4, 0, "a"},
      {"a\xE2\x82\xAC"
       "b",
       5, 0, "a\xE2\x82\xAC"},
      // A run of bytes that is not UTF-8 (Latin-1 degree signs) is cut near
      // the end of the buffer, not dropped whole.
      {"\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0", 8, 0, "\xB0\xB0\xB0\xB0"},
  };
  for (const auto& c : cases) {
    char text[16];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(text_copy(text, c.size, c.source), c.whole) << c.source;
    EXPECT_STREQ(text, c.expected);
    EXPECT_EQ(text[c.size], '#') << "written past the size for " << c.source;
  }
}

TEST(TextCopy, SizeZeroWritesNothing) {
  char text[2] = {'#', '#'};
  EXPECT_EQ(text_copy(text, 0, "abc"), 0);
  EXPECT_EQ(text[0], '#');
}

// Each character's bounds: the first and last lead bytes and the narrowed
// second bytes that shut out overlong forms, surrogates and values above
// U+10FFFF.
TEST(Utf8Length, TakesWholeCharactersOnly) {
  const struct {
    const char* text;
    std::size_t length;
  } cases[] = {
      {"A", 1},
      {"\x7F", 1},
      {"\xC2\x80", 2},
      {"\xDF\xBF", 2},
      {"\xC1\xBF", 0},
      {"\xE0\xA0\x80", 3},
      {"\xE0\x9F\xBF", 0},
      {"\xED\x9F\xBF", 3},
      {"\xED\xA0\x80", 0},
      {"\xEF\xBF\xBF", 3},
      {"\xF0\x90\x80\x80", 4},
      {"\xF0\x8F\xBF\xBF", 0},
      {"\xF4\x8F\xBF\xBF", 4},
      {"\xF4\x90\x80\x80", 0},
      {"\xF5\x80\x80\x80", 0},
      {"\x80", 0},
      {"\xE2\x82", 0},
      {"\xE2\x28\xAC", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_utf8_length(c.text, 0), c.length) << text_escape_controls(c.text);
  }
  // A character is looked for at `at`, and ends within the text.
  EXPECT_EQ(text_utf8_length("ab\xC3\xA9", 2), 2u);
  EXPECT_EQ(text_utf8_length(std::string_view("\xC3\xA9", 1), 0), 0u);
}

TEST(RemoveTrailingBlanks, RemovesBlanksTabsAndLineEnds) {
  const char* cases[][2] = {
      {"abc  \t\r\n", "abc"}, {" a b ", " a b"}, {"   ", ""}, {"", ""}, {"x", "x"}};
  for (const auto& c : cases) {
    char text[16];
    text_copy(text, c[0]);
    text_remove_trailing_blanks(text);
    EXPECT_STREQ(text, c[1]);
  }
}

TEST(ReplaceAll, ReplacesEveryOccurrenceWithinTheBuffer) {
  const struct {
    const char* text;
    const char* from;
    const char* to;
    int count;
    const char* expected;
  } cases[] = {
      {"HE+2-X", "+", " ", 1, "HE 2-X"},
      {"a-b-c", "-", " ", 2, "a b c"},
      {"aaa", "aa", "b", 1, "ba"},
      {"abc", "x", "y", 0, "abc"},
      {"abc", "", "y", 0, "abc"},
      {"a.b", ".", "", 1, "ab"},
      // Growth past the buffer is cut; the count is of the replacements made.
      {"xxxx", "x", "abc", 4, "abcabca"},
  };
  for (const auto& c : cases) {
    char text[8];
    text_copy(text, c.text);
    EXPECT_EQ(text_replace_all(text, c.from, c.to), c.count) << c.text;
    EXPECT_STREQ(text, c.expected);
  }
}

TEST(PadEnd, PadsToAWidthOfCharactersWithinTheBuffer) {
  char text[8];
  text_copy(text, "ab");
  text_pad_end(text, 5);
  EXPECT_STREQ(text, "ab   ");

  text_copy(text, "ab");
  text_pad_end(text, 20, '.');
  EXPECT_STREQ(text, "ab.....");

  text_copy(text, "abcdef");
  text_pad_end(text, 3);
  EXPECT_STREQ(text, "abcdef");

  text_copy(text, "\xC3\xA9");  // one character, two bytes
  text_pad_end(text, 3);
  EXPECT_STREQ(text, "\xC3\xA9  ");
}

TEST(CompareNocase, IgnoresAsciiLetterCaseOnly) {
  EXPECT_EQ(text_compare_nocase("_Nozzles", "_NOZZLES"), 0);
  EXPECT_EQ(text_compare_nocase("I-P", "i-p"), 0);
  EXPECT_LT(text_compare_nocase("abc", "abd"), 0);
  EXPECT_GT(text_compare_nocase("abd", "ABC"), 0);
  EXPECT_LT(text_compare_nocase("ab", "abc"), 0);
  EXPECT_NE(text_compare_nocase("\xC3\xA9", "\xC3\x89"), 0);
}

// Equality and hash agree, whatever the length (the hash folds eight bytes
// at a time) and whatever the bytes: only ASCII capitals fold, not bytes
// whose low seven bits are one (0xC1 is no 'A').
TEST(EqualNocase, AgreesWithItsHash) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},
      {"CpLiquidFlowRate", "cpliquidflowrate", true},
      {"Setting labor hours", "SETTING LABOR HOURS", true},
      {"[@Z\x5B", "[@z\x5B", true},
      {"AREA", "AREAS", false},
      {"abc", "abd", false},
      {"\xC1", "\xE1", false},
      {"\xC1", "A", false},
      {"@[`{", "`{@[", false},
      {"twelve bytes", "twelve bytez", false},
      // One length and first letter: told apart in the first eight bytes,
      // in the next eight, or in the bytes after them; alike but for case
      // in each of those.
      {"CpTotalCost", "CpLaborCost", false},
      {"CpMaterialCostA", "CpMaterialCostB", false},
      {"CpMaterialCost12345678x", "CpMaterialCost12345678y", false},
      {"CpMaterialCost12345678x", "CPMATERIALCOST12345678X", true},
      {"CpPipeDiameter", "cpPIPEdiameter", true},
      {"Cp\xC1"
       "bcdefgh",
       "Cp\xE1"
       "bcdefgh",
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_equal_nocase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(text_equal_nocase(c.a, c.b), text_compare_nocase(c.a, c.b) == 0) << c.a;
    if (c.equal) {
      EXPECT_EQ(text_hash_nocase(c.a), text_hash_nocase(c.b)) << c.a;
    }
  }
  // '@', '[', '`' and '{' border the letters; they stay as they are.
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    const bool capital = c >= 'A' && c <= 'Z';
    EXPECT_EQ(text_fold_case(byte), capital ? static_cast<char>(c + 32) : byte) << c;
    const std::string eight(8, byte);
    const std::string folded(8, text_fold_case(byte));
    EXPECT_EQ(text_hash_nocase(eight), text_hash_nocase(folded)) << c;
    EXPECT_TRUE(text_equal_nocase(eight, folded)) << c;
    // The byte with its 0x20 bit flipped is the same letter only for letters.
    const std::string flipped(8, static_cast<char>(c ^ 0x20));
    const bool letter = capital || (c >= 'a' && c <= 'z');
    EXPECT_EQ(text_equal_nocase("x" + eight, "x" + flipped), letter) << c;
  }
}

TEST(TextEqual, TellsTextsApartByEveryByteAndHashesEqualOnesAlike) {
  // Texts of every length up to three words, equal, and differing in each
  // byte in turn (in case too, which the case-free ones ignore).
  for (std::size_t size = 0; size <= 24; ++size) {
    std::string a;
    for (std::size_t i = 0; i < size; ++i) a += static_cast<char>('a' + i % 26);
    const std::string same(a);
    EXPECT_TRUE(text_equal(a, same)) << size;
    EXPECT_EQ(text_hash(a), text_hash(same)) << size;
    EXPECT_FALSE(text_equal(a, a + "x")) << size;
    for (std::size_t i = 0; i < size; ++i) {
      std::string other = a;
      other[i] = static_cast<char>(other[i] ^ 0x20);
      EXPECT_FALSE(text_equal(a, other)) << size << " at " << i;
      // Every byte is mixed into the hash, the last few too.
      EXPECT_NE(text_hash(a), text_hash(other)) << size << " at " << i;
    }
  }
  // The bytes past a text are not read as its own.
  const std::string_view longer = "CpDiameterX";
  EXPECT_TRUE(text_equal(longer.substr(0, 10), "CpDiameter"));
}

TEST(TextBlock16, MarksEachByteAtItsPlace) {
  // Every byte value at every place of a block, the others plain: it is
  // marked at its place alone, as a control byte only below 0x20 (bytes
  // from 0x80 on are none), and as itself alone.
  for (unsigned c = 0; c < 256; ++c) {
    for (std::size_t at = 0; at < TextBlock16::kSize; ++at) {
      std::string bytes(TextBlock16::kSize, 'a');
      bytes[at] = static_cast<char>(c);
      const TextBlock16 block(bytes.data());
      const unsigned place = 1u << at;
      EXPECT_EQ(block.Controls().Bits(), c < 0x20 ? place : 0u) << c << " at " << at;
      EXPECT_EQ(block.Equal(static_cast<char>(c)).Bits(), c == 'a' ? 0xFFFFu : place)
          << c << " at " << at;
      EXPECT_EQ(block.Equal('"').Bits(), c == '"' ? place : 0u) << c << " at " << at;
      // Put together: a tab is no control byte here, a quote is one.
      const unsigned asks = (block.Controls().Except(block.Equal('\t')) | block.Equal('"')).Bits();
      EXPECT_EQ(asks, (c < 0x20 && c != '\t') || c == '"' ? place : 0u) << c << " at " << at;
    }
  }
}

TEST(FileExists, IsTrueForFilesOnly) {
  zetest::ScopedWorkDir dir;
  zetest::WriteFile("present.txt", "x");
  std::filesystem::create_directory("folder");
  EXPECT_NE(ffile_exists("present.txt"), 0);
  EXPECT_EQ(ffile_exists("absent.txt"), 0);
  EXPECT_EQ(ffile_exists("folder"), 0);
  EXPECT_EQ(ffile_exists(""), 0);
}

// A megabyte of text is written whole; a failure gives its errno, never a
// success.
TEST(FileWrites, AreWholeAndFailuresTellTheirReason) {
  zetest::ScopedWorkDir dir;
  std::string text(1 << 20, 'x');
  for (std::size_t i = 0; i < text.size(); i += 4096) text[i] = static_cast<char>('a' + i % 26);
  const int fd = ::open("whole.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ffile_write_all(fd, text), 0);
  ::close(fd);
  EXPECT_EQ(zetest::ReadFile("whole.txt"), text);
  EXPECT_EQ(ffile_write_all(fd, "closed"), EBADF);

  // Parts at an offset, more than one call takes, empty ones among them,
  // beside what is there already.
  std::vector<std::string> parts;
  std::string joined;
  for (int i = 0; i < 150; ++i) {
    parts.push_back(i % 7 == 0 ? std::string()
                               : std::string(i * 37, static_cast<char>('a' + i % 26)));
    joined += parts.back();
  }
  const std::vector<std::string_view> views(parts.begin(), parts.end());
  const int at = ::open("whole.txt", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(at, 0);
  EXPECT_EQ(ffile_write_parts_at(at, views.data(), views.size(), 100), 0);
  ::close(at);
  EXPECT_TRUE(zetest::ReadFile("whole.txt") ==
              text.substr(0, 100) + joined +
                  text.substr(std::min(text.size(), 100 + joined.size())));
  EXPECT_EQ(ffile_write_parts_at(at, views.data(), views.size(), 0), EBADF);

  // A whole file in one call replaces what was there.
  EXPECT_EQ(ffile_write_text("whole.txt", "short"), 0);
  EXPECT_EQ(zetest::ReadFile("whole.txt"), "short");
  EXPECT_EQ(ffile_write_text("no/such/folder.txt", "x"), ENOENT);
  EXPECT_EQ(ffile_write_text("/dev/full", text), ENOSPC);

  // Read whole, past the reader's buffer, in place of what the text held.
  ASSERT_EQ(ffile_write_text("whole.txt", text), 0);
  std::string read = "left over";
  EXPECT_EQ(ffile_read_text("whole.txt", &read), 0);
  EXPECT_EQ(read, text);
  EXPECT_EQ(ffile_read_text("absent.txt", &read), ENOENT);
  // After what a text holds, into the room it was given for the file: the
  // text is not grown (a load sizes it so, and a grown one would hold the
  // file twice at its peak).
  std::string after = "head ";
  after.reserve(after.size() + text.size() + 64);
  const std::size_t room = after.capacity();
  const int reading = ::open("whole.txt", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reading, 0);
  EXPECT_EQ(ffile_read_rest(reading, &after), 0);
  ::close(reading);
  EXPECT_TRUE(after == "head " + text);
  EXPECT_EQ(after.capacity(), room);

  std::filesystem::create_directory("folder");
  EXPECT_EQ(ffile_sync("whole.txt"), 0);
  EXPECT_EQ(ffile_sync("absent.txt"), ENOENT);
  EXPECT_EQ(ffile_sync_folder("folder"), 0);
  EXPECT_EQ(ffile_sync_folder("whole.txt"), ENOTDIR);
  EXPECT_EQ(ffile_sync_folder("absent"), ENOENT);
  EXPECT_EQ(ffile_read_text("folder", &read), EISDIR);
}

TEST(Messages, GoToTheSinkInPlaceAndBackToThePreviousOne) {
  std::string outer;
  MessageSink previous =
      textnum_set_message_sink([&outer](std::string_view m) { outer += std::string(m) + ";"; });
  {
    zetest::CapturedMessages messages;
    EXPECT_EQ(m_printf("File: %s cannot be opened", "rules.ini"), 32);
    EXPECT_EQ(messages.Lines(), std::vector<std::string>{"File: rules.ini cannot be opened"});
  }
  m_printf("%d|%s", 7, "x");
  EXPECT_EQ(outer, "7|x;");
  textnum_set_message_sink(previous);
}

TEST(Messages, LongMessagesAreWhole) {
  zetest::CapturedMessages messages;
  const std::string value(10000, 'v');
  m_printf("<%s>", value.c_str());
  ASSERT_EQ(messages.Lines().size(), 1u);
  EXPECT_EQ(messages.Lines()[0], "<" + value + ">");
}

TEST(Messages, TheDefaultSinkWritesOneLineOnStderr) {
  MessageSink previous = textnum_set_message_sink(nullptr);
  testing::internal::CaptureStderr();
  m_printf("Cannot create Report File %s.", "a.rep");
  m_printf("ends its line\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot create Report File a.rep.\nends its line\n");
  textnum_set_message_sink(previous);
}

}  // namespace
