// Looks at and talks to an X11 window the way a user and a window manager would, straight through
// Xlib so that no helper program can hang a test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantoris::test {

struct WindowPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows top first
};

// The window's size and content; false with the reason in `error` when it cannot be read.
bool CaptureWindow(unsigned long window, WindowPicture* picture, std::string* error);

// A close request as a window manager's close button sends it: WM_DELETE_WINDOW under WM_PROTOCOLS.
// (Destroying the window outright, as xdotool windowclose does, is not a close request.)
bool SendWindowCloseRequest(unsigned long window, std::string* error);

}  // namespace vantoris::test
