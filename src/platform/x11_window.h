// What the X server itself says about the show's window, where SDL's idea of it can be wrong:
// without a window manager nobody carries out a desktop-full-screen request, so the window keeps
// its first size while SDL reports the desktop's. Every call answers false off X11.
#pragma once

struct SDL_Window;

namespace vantoris {

// The window's real size in pixels.
bool X11WindowSize(SDL_Window* window, int* width, int* height);
// True when a window manager runs on the window's display (one names itself on the root window).
bool X11HasWindowManager(SDL_Window* window);
// Moves the window over the whole of its screen, as a window manager would for a full-screen
// window (the display raises it once it is set up).
bool X11CoverScreen(SDL_Window* window, int x, int y, int width, int height);

}  // namespace vantoris
