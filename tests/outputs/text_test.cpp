// The texts of the project as the page and the workbook take them.
#include <gtest/gtest.h>

#include <string>

#include "text.h"

namespace outputs_test {
namespace {

// IsUtf8 says a text is valid exactly when AsUtf8 gives it back unchanged,
// wherever the bad byte falls among the ASCII runs read eight at a time.
TEST(Text, IsUtf8AgreesWithAsUtf8) {
  const std::string ascii = "ABCDEFGHIJKLMNOPQ";
  std::vector<std::string> cases = {
      "",
      "plain",
      ascii,
      "caf\xC3\xA9",
      "\xE2\x80\x93 dash \xF0\x9F\x98\x80",
      "caf\xE9",           // a Latin-1 byte
      "\xC3",              // a character cut short at the end
      "\xC0\xAF",          // an overlong form
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
  };
  for (std::size_t at : {0, 1, 7, 8, 9, 15, 16, 17}) {
    cases.push_back(ascii.substr(0, at) + "\xFF" + ascii);
    cases.push_back(ascii.substr(0, at) + "\xC3\xA9" + ascii);
    cases.push_back(ascii.substr(0, at) + "\xE2\x80");
  }
  for (const auto& text : cases) {
    EXPECT_EQ(zejob::IsUtf8(text), zejob::AsUtf8(text) == text) << testing::PrintToString(text);
  }
  EXPECT_TRUE(zejob::IsUtf8(ascii + "\xC3\xA9"));
  EXPECT_FALSE(zejob::IsUtf8(ascii + "\xFF"));
}

}  // namespace
}  // namespace outputs_test
