// The show window's procedure (registered with its window class) and what it hands to the event
// source: the events the messages it handled stand for, in the order they came. For the platform's
// Win32 files only: it brings in <windows.h>.
#pragma once

#include "platform/win32_api.h"

#include "platform/window_events.h"

namespace vantoris {

// WM_KEYDOWN gives a key-down event with its virtual key; WM_CLOSE a close event (the window is
// not destroyed); WM_ACTIVATE is taken without default processing; WM_SYSCOMMAND asking for the
// screen saver or monitor power-down is refused. Everything else goes to DefWindowProcA.
LRESULT CALLBACK ShowWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Takes the oldest event the procedure produced and not yet handed out; false when none waits.
bool TakeWindowEvent(WindowEvent& event);

}  // namespace vantoris
