// An off-screen picture of a fixed size (colour plus depth framebuffer object) that is scaled onto
// the window when presented, keeping its aspect with black bars. Used when full screen cannot switch
// to the requested mode: the show still draws exactly the requested size and the picture matches.
#pragma once

#include <memory>
#include <string>

namespace vantoris {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// The largest rectangle of the source's aspect that fits the destination, centred.
PixelRect FitWithAspect(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);

// Looks up an OpenGL function of the current context by name (null when it has none).
using GlProcLoader = void* (*)(const char* name);

class OffscreenTarget {
 public:
  // Needs a current context with framebuffer objects; null (and `error` says why) otherwise.
  // On success the target is bound, so drawing goes to it.
  static std::unique_ptr<OffscreenTarget> Create(int width, int height, GlProcLoader loader,
                                                 std::string* error);
  ~OffscreenTarget();

  int width() const { return width_; }
  int height() const { return height_; }
  int depthBits() const { return depthBits_; }
  // Clears the window's framebuffer to black and scales the picture into it, then binds the target
  // again for the next frame. Call before the window's buffer swap.
  void PresentTo(int windowWidth, int windowHeight);
  // For drawing on the window after the picture has been presented (the preview's tools), and
  // binding the target again afterwards.
  void BindWindow();
  void BindTarget();

 private:
  struct Functions;
  OffscreenTarget() = default;
  int width_ = 0, height_ = 0, depthBits_ = 0;
  unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
  std::unique_ptr<Functions> gl_;
};

}  // namespace vantoris
