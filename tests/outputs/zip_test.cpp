// The workbook's zip package read back with Python's zipfile: entries given
// in pieces, compressed inline or on threads, and more entries than the
// 16-bit fields count.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "outputs_fixture.h"
#include "zip.h"

namespace outputs_test {
namespace {

// An entry of `pieces` pieces, each a different text, some empty, one of
// bytes that do not compress.
std::vector<std::string> Pieces(int pieces) {
  std::vector<std::string> out;
  for (int i = 0; i < pieces; ++i) {
    std::string piece;
    if (i == 11) {
      std::uint32_t state = 12345;
      for (int b = 0; b < 300000; ++b) {
        state = state * 1664525u + 1013904223u;
        piece += static_cast<char>(state >> 24);
      }
    } else if (i % 5 != 3) {
      for (int line = 0; line < 200 * (i % 7); ++line) {
        piece += "<row><c>" + std::to_string(i * 1000 + line) + "</c></row>\n";
      }
    }
    out.push_back(std::move(piece));
  }
  return out;
}

// The bytes as read_zip.py gives them.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Zip, PiecesMakeOneEntryWhetherCompressedInlineOrOnThreads) {
  const auto folder = Folder();
  std::string whole;
  for (const auto& piece : Pieces(23)) whole += piece;
  for (unsigned threads : {0u, 3u}) {
    SCOPED_TRACE(threads);
    zejob::ZipWriter zip(threads);
    const fs::path file = folder / ("t" + std::to_string(threads) + ".zip");
    ASSERT_TRUE(zip.Open(file));
    zip.Begin("a/first.xml");
    auto pieces = Pieces(23);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) zip.Put(pieces[i]);
    zip.End(pieces.back());
    zip.Begin("empty.xml");
    zip.End("");
    zip.Begin("one.xml");
    zip.End("<one/>");
    ASSERT_TRUE(zip.Close());
    const Json read = RunScript("read_zip.py", {file.string()});
    EXPECT_EQ(read["bad"], nullptr);
    ASSERT_EQ(read["entries"].size(), 3u);
    EXPECT_EQ(read["entries"][0][0], "a/first.xml");
    EXPECT_TRUE(read["entries"][0][1] == Hex(whole));
    EXPECT_EQ(read["entries"][1], Json::array({"empty.xml", ""}));
    EXPECT_EQ(read["entries"][2], Json::array({"one.xml", Hex("<one/>")}));
  }
  // The threads change when a piece is compressed, not what it becomes.
  EXPECT_EQ(ReadAll(folder / "t0.zip"), ReadAll(folder / "t3.zip"));
}

TEST(Zip, MoreEntriesThanTheEndRecordCountsGoToItsZip64Form) {
  const auto folder = Folder();
  const fs::path file = folder / "many.zip";
  zejob::ZipWriter zip(0);
  ASSERT_TRUE(zip.Open(file));
  constexpr int kEntries = 70000;
  for (int i = 0; i < kEntries; ++i) {
    zip.Begin(std::to_string(i));
    zip.End(i % 2 ? "odd" : "");
  }
  ASSERT_TRUE(zip.Close());
  const Json read = RunScript("read_zip.py", {file.string()});
  EXPECT_EQ(read["bad"], nullptr);
  ASSERT_EQ(read["entries"].size(), static_cast<std::size_t>(kEntries));
  EXPECT_EQ(read["entries"][kEntries - 1], Json::array({"69999", Hex("odd")}));
  // Python reads the directory whatever the end record counts: the zip64
  // record, through the locator before the end record, holds the count.
  const std::string bytes = ReadAll(file);
  const auto number = [&](std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  const std::size_t end = bytes.size() - 22, locator = end - 20;
  ASSERT_EQ(bytes.substr(end, 4), "PK\x05\x06");
  EXPECT_EQ(number(end + 10, 2), 0xFFFFu);
  ASSERT_EQ(bytes.substr(locator, 4), "PK\x06\x07");
  const std::size_t record = number(locator + 8, 8);
  ASSERT_EQ(bytes.substr(record, 4), "PK\x06\x06");
  EXPECT_EQ(number(record + 32, 8), static_cast<std::uint64_t>(kEntries));
}

TEST(Zip, FileThatCannotBeMadeFailsToClose) {
  const auto folder = Folder();
  zejob::ZipWriter zip(0);
  EXPECT_FALSE(zip.Open(folder / "missing" / "a.zip"));
  zip.Begin("a");
  zip.End("text");
  EXPECT_FALSE(zip.Close());
}

}  // namespace
}  // namespace outputs_test
