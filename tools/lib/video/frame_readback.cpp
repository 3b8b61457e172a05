// Copies the back buffer into pixel buffer objects and lends their bytes to the caller. A buffer
// goes through Start, Map and Unmap in that order before it can take another picture, and mapped_
// remembers which ones are lent out. The macro must come before the GL headers, which declare the
// buffer functions only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#include "video/frame_readback.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace vantoris {

FrameReadback::FrameReadback(int width, int height, int buffers)
    : width_(width), height_(height), frameBytes_(static_cast<size_t>(width) * height * 4),
      names_(static_cast<size_t>(buffers)), mapped_(static_cast<size_t>(buffers), false) {
  glGenBuffers(buffers, names_.data());
  for (unsigned name : names_) {
    glBindBuffer(GL_PIXEL_PACK_BUFFER, name);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(frameBytes_), nullptr, GL_STREAM_READ);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

FrameReadback::~FrameReadback() {
  for (int b = 0; b < buffers(); ++b)
    if (mapped_[static_cast<size_t>(b)]) Unmap(b);
  glDeleteBuffers(buffers(), names_.data());
}

void FrameReadback::Start(int buffer) {
  // Bound only while it is used, so that other read-backs of the context go to client memory.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, names_[static_cast<size_t>(buffer)]);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  // With a pack buffer bound, the null pointer is an offset of 0 into that buffer, so the call
  // queues the copy instead of filling client memory.
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

const uint8_t* FrameReadback::Map(int buffer) {
  glBindBuffer(GL_PIXEL_PACK_BUFFER, names_[static_cast<size_t>(buffer)]);
  void* bytes = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(frameBytes_), GL_MAP_READ_BIT);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  // A failed map returns null and is not recorded, so the destructor will not unmap it.
  mapped_[static_cast<size_t>(buffer)] = bytes != nullptr;
  return static_cast<const uint8_t*>(bytes);
}

void FrameReadback::Unmap(int buffer) {
  glBindBuffer(GL_PIXEL_PACK_BUFFER, names_[static_cast<size_t>(buffer)]);
  glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  mapped_[static_cast<size_t>(buffer)] = false;
}

}  // namespace vantoris
