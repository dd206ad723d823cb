#include "context/report_line.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zescale {

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A text cut at `length` ends with a whole UTF-8 character: the start of a
// character whose bytes were cut off is removed with them.
void EndAtCharacter(char* text, std::size_t length) {
  std::size_t end = length;
  while (end > 0 && IsContinuation(text[end - 1])) --end;
  if (end == 0) return;
  const auto lead = static_cast<unsigned char>(text[end - 1]);
  const std::size_t bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length - (end - 1) < bytes) text[end - 1] = '\0';
}

}  // namespace

void FormatLine(CzeScale& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(ctx.m_szLine, sizeof ctx.m_szLine, format, args);
  va_end(args);
  if (written >= static_cast<int>(sizeof ctx.m_szLine)) {
    EndAtCharacter(ctx.m_szLine, sizeof ctx.m_szLine - 1);
  }
}

void FormatValueLine(CzeScale& ctx, std::string_view key, double oldValue, double newValue,
                     std::string_view units) {
  char* const line = ctx.m_szLine;
  const std::size_t room = sizeof ctx.m_szLine - 1;  // and the terminating NUL
  std::size_t length = 0;
  bool cut = false;
  const auto put = [&](std::string_view text) {
    const std::size_t n = std::min(text.size(), room - length);
    std::memcpy(line + length, text.data(), n);
    length += n;
    cut = cut || n < text.size();
  };
  const auto number = [&](double value) {
    // Six decimals, as "%f" writes them (to_chars rounds as printf does).
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    put(std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
  };
  put("\n||");
  put(key);
  put("|");
  number(oldValue);
  put("|");
  number(newValue);
  put("|");
  put(units);
  put("\n");
  line[length] = '\0';
  if (cut) EndAtCharacter(line, length);
}

void ReportWhole(CzeScale& ctx, std::string_view text) {
  // The pieces are joined again in the file, so a cut inside a character
  // does no harm here.
  constexpr std::size_t kPiece = sizeof ctx.m_szLine - 1;
  do {
    const std::size_t length = std::min(text.size(), kPiece);
    if (length > 0) std::memcpy(ctx.m_szLine, text.data(), length);
    ctx.m_szLine[length] = '\0';
    ctx.AddToReport(0);
    text.remove_prefix(length);
  } while (!text.empty());
}

}  // namespace zescale
