// The default status sink: one progress line on standard error.
#pragma once

#include <chrono>
#include <string>

#include "pgwin.h"

namespace pgwin {

// Keeps the latest progress and lines and draws them at most every
// kRedrawInterval, so that a caller may write for every component of a large
// project at no real cost. The latest state is always drawn at Close.
class TerminalStatus : public StatusSink {
 public:
  void Init(const char* title, const char* line1, const char* line2) override;
  void Write(int progress, int line, const char* text) override;
  void Close() override;

  void SetMode(StatusMode mode) { m_mode = mode; }

 private:
  static constexpr std::chrono::milliseconds kRedrawInterval{200};

  bool Enabled() const;
  void Draw();

  StatusMode m_mode = StatusMode::Auto;
  int m_progress = 0;
  std::string m_title;
  std::string m_phase;      // line 4
  std::string m_component;  // line 3
  bool m_open = false;      // between Init and Close
  bool m_terminal = false;  // standard error was a terminal at Init
  bool m_drawn = false;     // something is on the terminal line
  bool m_pending = false;   // the state changed since the last drawing
  std::chrono::steady_clock::time_point m_last_draw{};
};

}  // namespace pgwin
