// m_printf and the process-wide message sink.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

#include "textnum32.h"

namespace {

// One line on standard error; a message that already ends its line gets no
// second line end.
void WriteToStderr(std::string_view message) {
  const std::string shown = text_escape_controls(message, true);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  if (message.empty() || message.back() != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
}

MessageSink& Sink() {
  static MessageSink sink = WriteToStderr;
  return sink;
}

}  // namespace

std::string text_escape_controls(std::string_view text, bool keepLineEnds) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool lineEnd = c == '\n' || c == '\r';
    if ((byte >= 0x20 && byte != 0x7F) || c == '\t' || (lineEnd && keepLineEnds)) {
      shown += c;
      continue;
    }
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0xF];
  }
  return shown;
}

int m_printf(const char* format, ...) {
  if (format == nullptr) return 0;
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return length;
  }
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(static_cast<std::size_t>(length));
  Sink()(text);
  return length;
}

MessageSink textnum_set_message_sink(MessageSink sink) {
  MessageSink previous = std::move(Sink());
  Sink() = sink ? std::move(sink) : MessageSink(WriteToStderr);
  return previous;
}
