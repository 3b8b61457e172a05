/*
 * Turns SDL key presses, quit requests and window closes into the program's own events.
 */
#include "platform/sdl_event_source.h"

#include <SDL.h>

#include "platform/virtual_keys.h"

namespace vantoris {

bool SdlEventSource::Poll(WindowEvent& event) {
  SDL_Event sdl;
  if (!SDL_PollEvent(&sdl)) return false;
  event = WindowEvent{};
  switch (sdl.type) {
    case SDL_KEYDOWN:
      event.type = WindowEventType::kKeyDown;
      event.virtualKey = VirtualKeyFromSdlKeycode(sdl.key.keysym.sym);
      break;
    case SDL_QUIT:
      event.type = WindowEventType::kClose;
      break;
    case SDL_WINDOWEVENT:
      if (sdl.window.event == SDL_WINDOWEVENT_CLOSE) event.type = WindowEventType::kClose;
      break;
    default:
      break;
  }
  // An ignored event also returns true, with `event` at its defaults; false means only an empty
  // queue.
  return true;
}

}  // namespace vantoris
