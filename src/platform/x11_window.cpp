/*
 * Asks the X server directly about an SDL window instead of relying on SDL's own record. Each
 * public call first gets the Xlib display and window handle through X11Handles, and returns false
 * with any outputs unwritten when that fails.
 */
#include "platform/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vantoris {

namespace {

bool X11Handles(SDL_Window* window, Display** display, Window* handle) {
  if (!window) return false;
  SDL_SysWMinfo info;
  // SDL reads the version in this struct before filling it, so it must be set before the call.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *handle = info.info.x11.window;
  return *display != nullptr;
}

}  // namespace

bool X11WindowSize(SDL_Window* window, int* width, int* height) {
  Display* display;
  Window handle;
  if (!X11Handles(window, &display, &handle)) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, handle, &attributes)) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

bool X11HasWindowManager(SDL_Window* window) {
  Display* display;
  Window handle;
  if (!X11Handles(window, &display, &handle)) return false;
  // True looks up an existing atom without creating it; None means no client has interned the
  // name.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int result = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &after, &data);
  // A missing property still gives Success, with type None and count 0, so the result alone proves
  // nothing.
  const bool found = result == Success && type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
}

bool X11CoverScreen(SDL_Window* window, int x, int y, int width, int height) {
  Display* display;
  Window handle;
  if (!X11Handles(window, &display, &handle)) return false;
  XMoveResizeWindow(display, handle, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // Sends the queued request and waits until the server has processed it.
  XSync(display, False);
  return true;
}

}  // namespace vantoris
