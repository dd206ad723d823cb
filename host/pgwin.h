// pgwin: the status window, a process-wide sink with a progress value and
// text lines (line 4 names the phase or area, line 3 the component).
//
// The default sink draws one progress line on standard error when standard
// error is a terminal (redrawn at most a few times a second), and nothing
// otherwise. Hosts and tests set their own sink. Not thread-safe.
#pragma once

class StatusSink {
 public:
  virtual ~StatusSink() = default;
  virtual void Init(const char* title, const char* line1, const char* line2) = 0;
  virtual void Write(int progress, int line, const char* text) = 0;
  virtual void Close() = 0;
};

// Window handles of the owner; kept for the sinks, unused by the default one.
void status_set_handles(long parent, long instance);
// Opens the window with its title and two text lines. Returns 1.
int status_init(const char* title, const char* line1, const char* line2);
// Shows `progress` (a whole number) and `text` on `line`. Returns 1.
int status_write(int progress, int line, const char* text);
// Closes the window; closing a closed window does nothing.
void status_close();

// Replaces the sink; null restores the default sink. The caller keeps owning
// the sink and must reset it before destroying it. Returns the sink that was
// in place (null for the default one).
StatusSink* status_set_sink(StatusSink* sink);

// When the default sink draws: auto (standard error is a terminal), always
// or never.
enum class StatusMode { Auto, Always, Never };
void status_set_mode(StatusMode mode);
