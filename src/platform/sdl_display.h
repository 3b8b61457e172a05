// The show's window: an SDL2 window with a double-buffered, compatibility-profile OpenGL context
// (a 32-bit depth buffer where the driver offers one, else 24 bits), current on the calling thread.
//
// Windowed: a framed window with a caption that cannot be resized; its client area is exactly the
// requested size. Full screen: switches the display to the requested mode where it has one; where it
// has not, or the switch fails, covers the desktop instead, draws the requested size off screen and
// scales it to fit with its aspect kept. The cursor is hidden in full screen and the screen saver is
// kept off while the window exists.
#pragma once

#include <memory>
#include <string>

#include "platform/display_request.h"

struct SDL_Window;

namespace vantoris {

class OffscreenTarget;

class SdlDisplay {
 public:
  // Null when no window or context can be had; `error` then says what failed, in one line.
  static std::unique_ptr<SdlDisplay> Create(const DisplayRequest& request, std::string* error);
  ~SdlDisplay();

  // Shows the frame just drawn (scaling it first when drawing off screen).
  void SwapBuffers();
  // Leaves full screen, which puts the desktop's display mode back, and shows the cursor again.
  void RestoreDesktop();

  int width() const { return width_; }
  int height() const { return height_; }
  int depthBits() const { return depthBits_; }
  bool drawsOffscreen() const { return offscreen_ != nullptr; }
  bool switchedMode() const { return switchedMode_; }
  SDL_Window* window() const { return window_; }

 private:
  SdlDisplay() = default;
  int width_ = 0, height_ = 0, depthBits_ = 0;
  bool switchedMode_ = false;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<OffscreenTarget> offscreen_;
};

}  // namespace vantoris
