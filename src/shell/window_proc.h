// What the window's events do to the shell's state, and the one-event pump that the main loop and
// the loading bar share.
#pragma once

#include "platform/window_events.h"
#include "shell/shell_state.h"

namespace vantoris {

// A key press sets its flag (keys without a virtual-key code set none); a close sets quitRequested.
void MainWindowProc(ShellState& state, const WindowEvent& event);

// Takes at most one waiting event and handles it; true when there was one.
bool PumpOneMessage(ShellState& state, EventSource& events);

}  // namespace vantoris
