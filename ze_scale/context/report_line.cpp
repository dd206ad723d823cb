#include "context/report_line.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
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

constexpr double kTwo53 = 9007199254740992.0;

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

ComposedLine::ComposedLine(CzeScale& ctx) : m_line(ctx.m_szLine) {}

ComposedLine::~ComposedLine() {
  m_line[m_length] = '\0';
  if (m_cut) EndAtCharacter(m_line, m_length);
}

ComposedLine& ComposedLine::operator<<(std::string_view text) {
  const std::size_t n = std::min(text.size(), kRoom - m_length);
  std::memcpy(m_line + m_length, text.data(), n);
  m_length += n;
  m_cut = m_cut || n < text.size();
  return *this;
}

ComposedLine& ComposedLine::operator<<(long number) {
  char text[24];
  return *this << std::string_view(text,
                                   std::to_chars(text, text + sizeof text, number).ptr - text);
}

ComposedLine& ComposedLine::PutFixed(double number) {
  if (!(std::fabs(number) < kTwo53)) {  // also infinities and NaN
    char text[kNumberTextRoom];
    return *this << std::string_view(text, text_number_fixed(number, 6, text));
  }
  // Below 2^53 a number takes at most 32 characters: straight into the line
  // where it has room.
  constexpr std::size_t kSmallRoom = 32;
  if (kRoom - m_length >= kSmallRoom) {
    m_length += text_number_fixed(number, 6, m_line + m_length);
    return *this;
  }
  char text[kSmallRoom];
  return *this << std::string_view(text, text_number_fixed(number, 6, text));
}

ComposedLine& ComposedLine::PutFixedTwo(double number, int width) {
  char text[kNumberTextRoom];
  const std::size_t length = text_number_fixed(number, 2, text);
  // Right-aligned in `width` characters, as printf pads it.
  for (auto pad = static_cast<std::size_t>(width); pad > length; --pad) *this << " ";
  return *this << std::string_view(text, length);
}

void FormatValueLine(CzeScale& ctx, std::string_view key, double oldValue, double newValue,
                     std::string_view units) {
  // The common record, of numbers below 2^53 (at most 32 characters each)
  // and a key and units that leave the line room for them, is written in
  // one go: nothing of it is cut.
  constexpr std::size_t kNumberRoom = 32;
  constexpr std::size_t kRoom = sizeof ctx.m_szLine - 1;  // and the NUL
  constexpr std::size_t kMarks = 7;                       // "\n||", three '|' and '\n'
  if (std::fabs(oldValue) < kTwo53 && std::fabs(newValue) < kTwo53 &&
      key.size() + units.size() <= kRoom - kMarks - 2 * kNumberRoom) {
    char* p = ctx.m_szLine;
    *p++ = '\n';
    *p++ = '|';
    *p++ = '|';
    if (!key.empty()) std::memcpy(p, key.data(), key.size());
    p += key.size();
    *p++ = '|';
    p += text_number_fixed(oldValue, 6, p);
    *p++ = '|';
    p += text_number_fixed(newValue, 6, p);
    *p++ = '|';
    if (!units.empty()) std::memcpy(p, units.data(), units.size());
    p += units.size();
    *p++ = '\n';
    *p = '\0';
    return;
  }
  ComposedLine(ctx) << "\n||" << key << "|" << Fixed(oldValue) << "|" << Fixed(newValue) << "|"
                    << units << "\n";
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
