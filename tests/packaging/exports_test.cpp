// The shared module exports the class CzeScale and nothing else.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> DefinedDynamicSymbols(const std::string& library) {
  const std::string command = "nm -D --defined-only -C '" + library + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> symbols;
  if (!pipe) return symbols;
  std::array<char, 4096> line{};
  while (std::fgets(line.data(), line.size(), pipe.get())) {
    std::string text(line.data());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // "<address> <type> <name>"
    const auto second = text.find(' ', text.find(' ') + 1);
    if (second != std::string::npos) symbols.push_back(text.substr(second + 1));
  }
  return symbols;
}

TEST(ExportedSymbols, OnlyTheClassCzeScaleIsExported) {
  const auto symbols = DefinedDynamicSymbols(ZE_SCALE_LIBRARY);
  ASSERT_FALSE(symbols.empty()) << "no symbols read from " << ZE_SCALE_LIBRARY;
  bool constructor = false;
  for (const auto& symbol : symbols) {
    const bool ours =
        symbol.rfind("CzeScale::", 0) == 0 || symbol.find(" for CzeScale") != std::string::npos;
    EXPECT_TRUE(ours) << "exported: " << symbol;
    if (symbol.rfind("CzeScale::CzeScale(", 0) == 0) constructor = true;
  }
  EXPECT_TRUE(constructor);
}

}  // namespace
