/*
 * Turns window events into flags in ShellState. PumpOneMessage polls one event and passes it to
 * MainWindowProc, which only sets flags; nothing here clears them, so a key's release leaves
 * keyDown set.
 */
#include "shell/window_proc.h"

namespace vantoris {

void MainWindowProc(ShellState& state, const WindowEvent& event) {
  switch (event.type) {
    case WindowEventType::kKeyDown:
      // The bounds keep the code usable as an index: 0 and 256 set no flag.
      if (event.virtualKey > 0 && event.virtualKey < 256) state.keyDown[event.virtualKey] = 1;
      break;
    case WindowEventType::kClose:
      state.quitRequested = 1;
      break;
    case WindowEventType::kOther:
      break;
  }
}

bool PumpOneMessage(ShellState& state, EventSource& events) {
  WindowEvent event;
  if (!events.Poll(event)) return false;
  MainWindowProc(state, event);
  return true;
}

}  // namespace vantoris
