#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "measure32.h"

namespace {

struct AliasLine {
  int number = 0;
  std::string name;
  std::string expression;
};

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Key(const std::string& name) {
  std::string key;
  std::istringstream words(name);
  for (std::string word; words >> word;) key += (key.empty() ? "" : " ") + word;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// The alias lines of the file the library embeds: "NAME = expression # note".
std::vector<AliasLine> ReadAliasFile() {
  std::ifstream file(ZE_SOURCE_DIR "/host/measure32/unit_aliases.txt");
  EXPECT_TRUE(file.is_open());
  std::vector<AliasLine> lines;
  std::string text;
  for (int number = 1; std::getline(file, text); ++number) {
    const std::string content = Trim(text);
    if (content.empty() || content[0] == '#') continue;
    const auto equals = content.find('=');
    const auto hash = content.find('#');
    EXPECT_NE(equals, std::string::npos) << "line " << number << ": " << content;
    EXPECT_NE(hash, std::string::npos) << "line " << number << " says not what it is";
    if (equals == std::string::npos) continue;
    const std::string rest = content.substr(equals + 1);
    lines.push_back(
        {number, Trim(content.substr(0, equals)), Trim(rest.substr(0, rest.find('#')))});
  }
  return lines;
}

TEST(UnitAliases, EveryLineNamesAUnitThatUdunitsAccepts) {
  const std::vector<AliasLine> lines = ReadAliasFile();
  ASSERT_FALSE(lines.empty());
  std::set<std::string> names;
  char message[256];
  for (const AliasLine& line : lines) {
    SCOPED_TRACE("line " + std::to_string(line.number) + ": " + line.name);
    EXPECT_FALSE(line.name.empty());
    EXPECT_TRUE(names.insert(Key(line.name)).second) << "named twice";
    const double one = 1;
    double out = 0;
    if (line.expression == "currency") {
      EXPECT_EQ(units_adjust(line.name.c_str(), "FEET", &one, &out, message, "", "b"), 0);
      EXPECT_EQ(message, "cannot convert " + line.name + " to FEET: units of different kinds");
      continue;
    }
    // A name spelled as its expression ("KW = kW") would be taken as equal
    // names: a factor of 1 before it makes it a name of its own.
    const bool sameSpelling = Key(line.name) == Key(line.expression);
    const std::string target = (sameSpelling ? "1 " : "") + line.expression;
    EXPECT_NE(units_adjust(line.name.c_str(), target.c_str(), &one, &out, message, "", "b"), 0)
        << message;
    EXPECT_NEAR(out, 1, 1e-12);
  }
}

}  // namespace
