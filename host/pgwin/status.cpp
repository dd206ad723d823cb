// The process-wide status window: forwards to the sink in place.
#include "pgwin.h"
#include "terminal_status.h"
#include "textnum32.h"

namespace {

struct StatusState {
  pgwin::TerminalStatus terminal;
  StatusSink* sink = nullptr;  // null: the terminal sink
  bool open = false;
  long parent = 0;
  long instance = 0;

  StatusSink& Current() { return sink ? *sink : terminal; }
};

StatusState& State() {
  static StatusState state;
  return state;
}

}  // namespace

void status_set_handles(long parent, long instance) {
  State().parent = parent;
  State().instance = instance;
}

int status_init(const char* title, const char* line1, const char* line2) {
  StatusState& state = State();
  state.open = true;
  state.Current().Init(title ? title : "", line1 ? line1 : "", line2 ? line2 : "");
  return 1;
}

int status_write(int progress, int line, const char* text) {
  State().Current().Write(progress, line, text ? text : "");
  // Every step of a job passes here: crash tests may stop it anywhere.
  kill_point("status written");
  return 1;
}

void status_close() {
  StatusState& state = State();
  if (!state.open) return;
  state.open = false;
  state.Current().Close();
}

StatusSink* status_set_sink(StatusSink* sink) {
  StatusSink* previous = State().sink;
  State().sink = sink;
  return previous;
}

void status_set_mode(StatusMode mode) { State().terminal.SetMode(mode); }
