/*
 * Connects an off-screen picture of fixed size to a window whose size can change. Create has to
 * succeed first, since the other methods use window_ and target_ without a check.
 */
#include "preview/window_canvas.h"

#include <SDL.h>

namespace vantoris::preview {

bool WindowCanvas::Create(SDL_Window* window, int pictureWidth, int pictureHeight, std::string* error) {
  window_ = window;
  pictureWidth_ = pictureWidth;
  pictureHeight_ = pictureHeight;
  target_ = OffscreenTarget::Create(pictureWidth, pictureHeight, SDL_GL_GetProcAddress, error);
  if (!target_) return false;
  SDL_SetWindowResizable(window, SDL_TRUE);
  UpdateSize();
  return true;
}

bool WindowCanvas::UpdateSize() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // An empty size keeps the last usable one and counts as no change, so pictureRect goes on
  // fitting into that.
  if (w <= 0 || h <= 0) return false;
  const bool changed = w != width_ || h != height_;
  width_ = w;
  height_ = h;
  return changed;
}

PixelRect WindowCanvas::pictureRect() const { return FitWithAspect(pictureWidth_, pictureHeight_, width_, height_); }

void WindowCanvas::PresentPicture() {
  target_->PresentTo(width_, height_);
  target_->BindWindow();
}

void WindowCanvas::BeginPicture() { target_->BindTarget(); }

}  // namespace vantoris::preview
