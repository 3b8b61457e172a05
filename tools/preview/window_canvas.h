// The preview's window as two passes: the show's picture, drawn at its own fixed size off screen
// (so the show's captures read only the show's own drawing), then scaled onto the window with its
// aspect kept and black bars, as full screen does; and the preview's tools (timeline strip,
// inspector, messages) drawn over it in window pixels. The window can be resized freely; the
// picture keeps the size it started with.
#pragma once

#include <memory>
#include <string>

#include "platform/offscreen_target.h"

struct SDL_Window;

namespace vantoris::preview {

class WindowCanvas {
 public:
  // Makes the window resizable and the off-screen picture; false with the reason.
  bool Create(SDL_Window* window, int pictureWidth, int pictureHeight, std::string* error);
  // The window's size in pixels, as last asked.
  int width() const { return width_; }
  int height() const { return height_; }
  // Asks the window's size again; true when it changed.
  bool UpdateSize();
  // Where the picture lies in the window.
  PixelRect pictureRect() const;
  int pictureWidth() const { return pictureWidth_; }
  int pictureHeight() const { return pictureHeight_; }

  // Scales the picture onto the window and leaves the window bound for the tools' pass.
  void PresentPicture();
  // Binds the picture again for the next frame (after the window's buffers were swapped).
  void BeginPicture();

 private:
  SDL_Window* window_ = nullptr;
  std::unique_ptr<OffscreenTarget> target_;
  int pictureWidth_ = 0, pictureHeight_ = 0, width_ = 0, height_ = 0;
};

}  // namespace vantoris::preview
