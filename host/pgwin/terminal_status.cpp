#include "terminal_status.h"

#include <cstdio>
#include <cstdlib>

#include <sys/ioctl.h>
#include <unistd.h>

namespace pgwin {
namespace {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// Columns of the terminal on standard error; COLUMNS or 80 when it does not say.
std::size_t TerminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const long value = std::strtol(columns, nullptr, 10);
    if (value > 0 && value < 10000) return static_cast<std::size_t>(value);
  }
  return 80;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Cuts `text` to `width` characters (UTF-8 aware) and pads it to that width,
// so that a shorter line covers what a longer one left behind.
void FitToWidth(std::string& text, std::size_t width) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(text[i])) continue;
    if (characters == width) {
      text.resize(i);
      return;
    }
    ++characters;
  }
  text.append(width - characters, ' ');
}

}  // namespace

bool TerminalStatus::Enabled() const {
  if (m_mode == StatusMode::Never) return false;
  // Between Init and Close the answer of Init stands (a job writes the
  // status for every component; asking the terminal each time costs).
  return m_mode == StatusMode::Always || (m_open ? m_terminal : StderrIsTerminal());
}

void TerminalStatus::Init(const char* title, const char*, const char*) {
  m_title = title ? title : "";
  m_open = true;
  m_terminal = StderrIsTerminal();
  m_progress = 0;
  m_phase.clear();
  m_component.clear();
  m_drawn = false;
  m_pending = false;
  m_last_draw = {};
}

void TerminalStatus::Write(int progress, int line, const char* text) {
  m_progress = progress < 0 ? 0 : (progress > 100 ? 100 : progress);
  if (line == 4) m_phase = text ? text : "";
  if (line == 3) m_component = text ? text : "";
  m_pending = true;
  // Outside Init and Close nothing is drawn: no Close would clear it.
  if (!m_open || !Enabled()) return;
  const auto now = std::chrono::steady_clock::now();
  if (m_drawn && now - m_last_draw < kRedrawInterval) return;
  m_last_draw = now;
  Draw();
}

void TerminalStatus::Draw() {
  char percent[16];
  std::snprintf(percent, sizeof percent, "[%3d%%]", m_progress);
  std::string text = percent;
  // The phase and the component; the title only until either is known.
  for (const std::string* part : {&m_phase, &m_component}) {
    if (!part->empty()) text += ' ' + *part;
  }
  if (m_phase.empty() && m_component.empty() && !m_title.empty()) text += ' ' + m_title;
  // A line end or tab in a text would break the one line.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  // One column is kept free: a full line would wrap on some terminals.
  const std::size_t width = TerminalWidth();
  FitToWidth(text, width > 1 ? width - 1 : 1);
  std::fprintf(stderr, "\r%s", text.c_str());
  std::fflush(stderr);
  m_drawn = true;
  m_pending = false;
}

void TerminalStatus::Close() {
  const bool was_open = m_open;
  m_open = false;
  if (!was_open || !Enabled() || (!m_drawn && !m_pending)) return;
  if (m_pending) Draw();
  // A terminal gets its line back; a log keeps the final state on a line.
  if (StderrIsTerminal()) {
    std::string blank(TerminalWidth() - 1, ' ');
    std::fprintf(stderr, "\r%s\r", blank.c_str());
  } else {
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
  m_drawn = false;
}

}  // namespace pgwin
