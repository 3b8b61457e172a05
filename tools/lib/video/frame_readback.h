// Reading pictures back without waiting for each one: a picture is copied into a pixel buffer
// object and mapped only when the caller asks for it, a frame or more later, so the driver finishes
// the drawing and the copy while the next frames are drawn. The buffers are made once; a mapped
// buffer's bytes stay valid, for any thread to read, until it is unmapped. Rows come bottom first
// as OpenGL holds them, four bytes a pixel (RGBA; the alpha byte is not the screen's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantoris {

class FrameReadback {
 public:
  // Needs a current OpenGL context (2.1 or later) on the calling thread, as does every call.
  FrameReadback(int width, int height, int buffers);
  ~FrameReadback();
  FrameReadback(const FrameReadback&) = delete;
  FrameReadback& operator=(const FrameReadback&) = delete;

  int buffers() const { return static_cast<int>(names_.size()); }
  size_t frameBytes() const { return frameBytes_; }
  // Starts copying the back buffer's picture into `buffer`, which must not be mapped.
  void Start(int buffer);
  // Waits for the copy into `buffer` and returns its bytes.
  const uint8_t* Map(int buffer);
  void Unmap(int buffer);

 private:
  int width_, height_;
  size_t frameBytes_;
  std::vector<unsigned> names_;
  std::vector<bool> mapped_;
};

}  // namespace vantoris
