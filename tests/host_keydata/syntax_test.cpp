#include <gtest/gtest.h>

#include <string>

#include "keydata32.h"
#include "support/test_support.h"

namespace {

TEST(KeyDataSyntax, ErrorsFailTheOpenAndNameFileLineAndFault) {
  const std::string long_value(6144, 'v');
  const std::string long_line(100, 'x');
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"[a]\nfoo bar\n", "bad.ini:2: expected '=' in \"foo bar\""},
      {"[HE 2\nx = 1\n", "bad.ini:1: unclosed '[' in \"[HE 2\""},
      {"[a] b\n", "bad.ini:1: text after ']' in \"[a] b\""},
      {"[  ]\n", "bad.ini:1: empty section name"},
      {"; header\nx = 1\n", "bad.ini:2: key \"x\" before the first [section]"},
      {"[a]\n  = 5\n", "bad.ini:2: empty key name in \"= 5\""},
      {"[a]\nk = " + long_value + "\n",
       "bad.ini:2: value of key \"k\" is longer than 6143 characters"},
      {"[a]\nk = " + std::string(7000, 'v'),
       "bad.ini:2: value of key \"k\" is longer than 6143 characters"},
      {"[a]\n" + long_line, "bad.ini:2: expected '=' in \"" + std::string(60, 'x') + "...\""},
      // Line ends of either kind count lines alike; a BOM is not part of line 1.
      {"; c\r\n[a]\r\n\r\nbad\r\n", "bad.ini:4: expected '=' in \"bad\""},
      {"\xEF\xBB\xBF"
       "foo\n",
       "bad.ini:1: expected '=' in \"foo\""},
      {"; c\r[a]\rbad\r", "bad.ini:3: expected '=' in \"bad\""},
      // A NUL would cut a name or value where it is read as a C string.
      {std::string("[a]\r\nk = va\0lue\n", 16), "bad.ini:2: a NUL byte at column 7"},
      {std::string("[s\0x]\n", 7), "bad.ini:1: a NUL byte at column 3"},
  };
  for (const auto& c : cases) {
    zetest::CapturedMessages messages;
    EXPECT_EQ(keydata_open_string("bad.ini", c.text), 0) << c.message;
    EXPECT_EQ(messages.Lines(), std::vector<std::string>{c.message});
    EXPECT_EQ(_ze_ld_34("bad.ini"), 0) << "a file that failed stays closed";
    const auto errors = keydata_syntax_errors("bad.ini", c.text);
    EXPECT_EQ(errors.empty() ? "" : errors.front(), c.message) << "the first, as the open tells";
  }
}

// The check of a whole file reads on past each line that cannot be read;
// the keys after a section line that cannot be read are told only for what
// is wrong with them, the open fails at the first as before.
TEST(KeyDataSyntax, EveryLineThatCannotBeReadIsTold) {
  const std::string text = "x = 0\n[a]\nfoo\nk = 1\n[b\nk = 1\nbar\n[c]\nok = 1\nbaz\n  = 2\n";
  EXPECT_EQ(keydata_syntax_errors("given/rules.txt", text),
            (std::vector<std::string>{
                "given/rules.txt:1: key \"x\" before the first [section]",
                "given/rules.txt:3: expected '=' in \"foo\"",
                "given/rules.txt:5: unclosed '[' in \"[b\"",
                "given/rules.txt:7: expected '=' in \"bar\"",
                "given/rules.txt:10: expected '=' in \"baz\"",
                "given/rules.txt:11: empty key name in \"= 2\"",
            }));
  zetest::CapturedMessages messages;
  EXPECT_EQ(keydata_open_string("/abs/rules.txt", text), 0);
  EXPECT_EQ(messages.Lines(),
            std::vector<std::string>{"/abs/rules.txt:1: key \"x\" before the first [section]"});
  EXPECT_TRUE(keydata_syntax_errors("ok.ini", "; c\n[a]\nk = 1\n").empty());
  EXPECT_TRUE(keydata_syntax_errors("empty.ini", "").empty());
}

TEST(KeyDataSyntax, CommentsBlanksAndTrimming) {
  zetest::CapturedMessages messages;
  zetest::ScopedKeyData file("rules.ini",
                             "; a comment = 1\n"
                             "# another = 2\n"
                             "\n"
                             "   [  HE 2  ]   \n"
                             "  ; indented comment\n"
                             "\tCpHeatTransferArea   =   0.6  \n"
                             "Setting labor hours = 0.7\n"
                             "Expr = a = b\n"
                             "Note = 1 ; not a comment\n"
                             "Empty =\n"
                             "Class = FLOAT HEAD, U TUBE\n");
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"CpHeatTransferArea", "0.6"},
      {"Setting labor hours", "0.7"},
      {"Expr", "a = b"},
      {"Note", "1 ; not a comment"},
      {"Empty", ""},
      {"Class", "FLOAT HEAD, U TUBE"},
  };
  for (const auto& c : cases) {
    char value[128] = "unset";
    EXPECT_EQ(_ze_ld_10(file.Path(), "HE 2", c.key, value, ""), 1) << c.key;
    EXPECT_STREQ(value, c.value);
  }
  char keys[6144];
  EXPECT_EQ(_ze_ld_6(file.Path(), "HE 2", keys, sizeof keys), 1);
  EXPECT_STREQ(keys, "CpHeatTransferArea, Setting labor hours, Expr, Note, Empty, Class");
  EXPECT_EQ(_ze_ld_27(file.Path(), "a comment"), 0);
  EXPECT_TRUE(messages.Lines().empty());
}

TEST(KeyDataSyntax, ReadsAFileWithBomAndCrlf) {
  zetest::ScopedWorkDir dir;
  zetest::WriteFile("projinfo",
                    "\xEF\xBB\xBF[Project Information]\r\nUnits of Measure = METRIC\r\n");
  ASSERT_EQ(_ze_ld_31("projinfo"), 1);
  char value[128];
  EXPECT_EQ(_ze_ld_10("projinfo", "Project Information", "Units of Measure", value, ""), 1);
  EXPECT_STREQ(value, "METRIC");
  EXPECT_EQ(_ze_ld_34("projinfo"), 1);
}

// A file saved with CR alone between lines is read line by line, not as
// one comment.
TEST(KeyDataSyntax, CrAloneEndsALineAsLfAndCrlfDo) {
  const zetest::ScopedKeyData file("cr.ini", "; rules\r[a]\rk = 1\r\n[b]\nj = 2");
  char value[128];
  EXPECT_EQ(_ze_ld_10(file.Path(), "a", "k", value, ""), 1);
  EXPECT_STREQ(value, "1");
  EXPECT_EQ(_ze_ld_10(file.Path(), "b", "j", value, ""), 1);
  EXPECT_STREQ(value, "2");
  EXPECT_EQ(keydata_line(file.Path(), "b", "j"), 5);
}

TEST(KeyDataSyntax, AMissingFileFailsQuietly) {
  zetest::ScopedWorkDir dir;
  zetest::CapturedMessages messages;
  std::filesystem::create_directory("folder.ini");
  EXPECT_EQ(_ze_ld_31("absent.ini"), 0);
  EXPECT_EQ(_ze_ld_31("folder.ini"), 0);
  EXPECT_TRUE(messages.Lines().empty());
}

TEST(KeyDataSyntax, AFileWithASyntaxErrorFailsWithItsPath) {
  zetest::ScopedWorkDir dir;
  zetest::CapturedMessages messages;
  zetest::WriteFile("limits.ini", "[U1]\nmax 5\n");
  EXPECT_EQ(_ze_ld_31("limits.ini"), 0);
  EXPECT_EQ(messages.Lines(), std::vector<std::string>{"limits.ini:2: expected '=' in \"max 5\""});
}

TEST(KeyDataSyntax, LongestValueIsKeptWhole) {
  const std::string value(6143, 'v');
  zetest::ScopedKeyData file("long.ini", "[a]\nk = " + value + "\n");
  char text[6144];
  EXPECT_EQ(_ze_ld_10(file.Path(), "a", "k", text, ""), 1);
  EXPECT_EQ(std::string(text), value);
}

}  // namespace
