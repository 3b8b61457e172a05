// Headless OpenGL for tests and the tools: an EGL surfaceless display with a pbuffer surface and a
// compatibility-profile context (fixed function available), made current on the calling thread.
// Rendering goes to the pbuffer's back buffer; ReadPixels returns what the window would show.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantoris {

class HeadlessDisplay {
 public:
  // Null when no EGL display, config or context can be had; `error` then says which step failed.
  static std::unique_ptr<HeadlessDisplay> Create(int width, int height, std::string* error);
  ~HeadlessDisplay();

  int width() const { return width_; }
  int height() const { return height_; }
  // The colour buffer as RGBA rows, top row first.
  std::vector<uint8_t> ReadPixels() const;
  void SwapBuffers();

 private:
  HeadlessDisplay() = default;
  int width_ = 0, height_ = 0;
  void* display_ = nullptr;
  void* surface_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace vantoris
