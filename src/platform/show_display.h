// The show's window and its events on the system being built for: SDL2 on Linux, the Win32 window
// procedure and WGL on Windows. Both offer the same calls (Create, SwapBuffers, RestoreDesktop,
// width, height; Poll), so the shell names only these two.
#pragma once

#if defined(_WIN32)
#include "platform/win32_display.h"
namespace vantoris {
using ShowDisplay = Win32Display;
using ShowEventSource = Win32EventSource;
}  // namespace vantoris
#else
#include "platform/sdl_display.h"
#include "platform/sdl_event_source.h"
namespace vantoris {
using ShowDisplay = SdlDisplay;
using ShowEventSource = SdlEventSource;
}  // namespace vantoris
#endif
