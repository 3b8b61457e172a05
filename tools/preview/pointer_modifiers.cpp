/*
 * Joins SDL's modifier state with the X server's answer to a pointer query, and falls back to
 * SDL's alone when either the window information or the query fails.
 */
#include "preview/pointer_modifiers.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace vantoris::preview {

unsigned ModifiersHeld(SDL_Window* window) {
  const unsigned told = SDL_GetModState() & (KMOD_SHIFT | KMOD_CTRL);
  SDL_SysWMinfo info;
  // SDL reads the version from this structure and refuses the call if it is not filled in.
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, &x, &y, &mask)) {
      // X bits are only added, so a key known to either side counts.
      unsigned modifiers = told;
      if (mask & ShiftMask) modifiers |= KMOD_SHIFT;
      if (mask & ControlMask) modifiers |= KMOD_CTRL;
      return modifiers;
    }
  }
  return told;
}

}  // namespace vantoris::preview
