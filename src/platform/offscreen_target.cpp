/*
 * Draws into a framebuffer object of fixed size and copies the picture, scaled and centred, to a
 * window of another size. Create looks up the GL functions, builds the colour and depth buffers
 * and leaves the target bound, so drawing goes there at once. PresentTo then blits the colour to
 * the window and binds the target again for the next frame. Each step, the destructor included,
 * needs the GL context to be current.
 */
#include "platform/offscreen_target.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

namespace vantoris {

// Largest centred rectangle of the source's shape inside the destination. For 640x480 in
// 1920x1080, 640 * 1080 = 691200 is less than 1920 * 480 = 921600, so the height is filled: width
// 1080 * 640 / 480 = 1440, x = 240, y = 0.
PixelRect FitWithAspect(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight) {
  // Also keeps zero out of the divisions below.
  if (sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 || destinationHeight <= 0) return {};
  // Compare the two aspects without rounding: source wider than destination fills the width.
  PixelRect rect;
  if (static_cast<long long>(sourceWidth) * destinationHeight >=
      static_cast<long long>(destinationWidth) * sourceHeight) {
    rect.width = destinationWidth;
    // Rounds down, and the test above bounds the quotient by destinationHeight, so the rectangle
    // never overhangs.
    rect.height = static_cast<int>(static_cast<long long>(destinationWidth) * sourceHeight / sourceWidth);
  } else {
    rect.height = destinationHeight;
    rect.width = static_cast<int>(static_cast<long long>(destinationHeight) * sourceWidth / sourceHeight);
  }
  // An odd leftover pixel goes to the far side, as the halves round down.
  rect.x = (destinationWidth - rect.width) / 2;
  rect.y = (destinationHeight - rect.height) / 2;
  return rect;
}

// The framebuffer-object functions, which the context hands out by name. They are looked up in
// one pass over their names; each accessor gives its entry its own type.
class OffscreenTarget::Functions {
 public:
  // Stops at the first name the loader answers with null, so the accessors may be used only after
  // a true result.
  bool Load(GlProcLoader loader) {
    static constexpr const char* kNames[kCount] = {
        "glGenFramebuffers",     "glDeleteFramebuffers", "glBindFramebuffer",     "glGenRenderbuffers",
        "glDeleteRenderbuffers", "glBindRenderbuffer",   "glRenderbufferStorage", "glFramebufferRenderbuffer",
        "glCheckFramebufferStatus", "glBlitFramebuffer"};
    for (int i = 0; i < kCount; ++i)
      if (!(entries_[i] = loader(kNames[i]))) return false;
    return true;
  }

  PFNGLGENFRAMEBUFFERSPROC genFramebuffers() const { return Entry<PFNGLGENFRAMEBUFFERSPROC>(kGenFramebuffers); }
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers() const {
    return Entry<PFNGLDELETEFRAMEBUFFERSPROC>(kDeleteFramebuffers);
  }
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer() const { return Entry<PFNGLBINDFRAMEBUFFERPROC>(kBindFramebuffer); }
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers() const { return Entry<PFNGLGENRENDERBUFFERSPROC>(kGenRenderbuffers); }
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers() const {
    return Entry<PFNGLDELETERENDERBUFFERSPROC>(kDeleteRenderbuffers);
  }
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer() const { return Entry<PFNGLBINDRENDERBUFFERPROC>(kBindRenderbuffer); }
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage() const {
    return Entry<PFNGLRENDERBUFFERSTORAGEPROC>(kRenderbufferStorage);
  }
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer() const {
    return Entry<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(kFramebufferRenderbuffer);
  }
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus() const {
    return Entry<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(kCheckFramebufferStatus);
  }
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer() const { return Entry<PFNGLBLITFRAMEBUFFERPROC>(kBlitFramebuffer); }

 private:
  // In the order of the names above.
  enum Index {
    // kCount must stay last: it sizes both the name table and entries_.
    kGenFramebuffers, kDeleteFramebuffers, kBindFramebuffer, kGenRenderbuffers, kDeleteRenderbuffers,
    kBindRenderbuffer, kRenderbufferStorage, kFramebufferRenderbuffer, kCheckFramebufferStatus,
    kBlitFramebuffer, kCount
  };
  template <typename Function>
  Function Entry(Index index) const {
    // The cast is unchecked, so an index paired with the wrong function type would still compile.
    return reinterpret_cast<Function>(entries_[index]);
  }
  void* entries_[kCount] = {};
};

std::unique_ptr<OffscreenTarget> OffscreenTarget::Create(int width, int height, GlProcLoader loader,
                                                         std::string* error) {
  std::unique_ptr<OffscreenTarget> target(new OffscreenTarget());
  target->width_ = width;
  target->height_ = height;
  target->gl_ = std::make_unique<Functions>();
  Functions& gl = *target->gl_;
  if (!gl.Load(loader)) {
    if (error) *error = "the OpenGL context has no framebuffer objects";
    // Without its functions the destructor has nothing it can call; the empty gl_ makes it return
    // at once.
    target->gl_.reset();
    return nullptr;
  }
  gl.genFramebuffers()(1, &target->framebuffer_);
  gl.bindFramebuffer()(GL_FRAMEBUFFER, target->framebuffer_);
  gl.genRenderbuffers()(1, &target->colour_);
  gl.bindRenderbuffer()(GL_RENDERBUFFER, target->colour_);
  gl.renderbufferStorage()(GL_RENDERBUFFER, GL_RGBA8, width, height);
  gl.framebufferRenderbuffer()(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target->colour_);
  gl.genRenderbuffers()(1, &target->depth_);
  // A 32-bit depth buffer like the window's where the driver has one, else 24 bits.
  const struct { GLenum format; int bits; } depthFormats[] = {{GL_DEPTH_COMPONENT32, 32}, {GL_DEPTH_COMPONENT24, 24}};
  // Each pass gives the same renderbuffer new storage, and depthBits_ is set only once the
  // framebuffer is complete.
  for (const auto& format : depthFormats) {
    gl.bindRenderbuffer()(GL_RENDERBUFFER, target->depth_);
    gl.renderbufferStorage()(GL_RENDERBUFFER, format.format, width, height);
    gl.framebufferRenderbuffer()(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target->depth_);
    if (gl.checkFramebufferStatus()(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
      target->depthBits_ = format.bits;
      break;
    }
  }
  // A refused depth format can leave an error flag behind; clearing it keeps later error checks
  // from reporting it.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (target->depthBits_ == 0) {
    if (error) *error = "cannot make a complete off-screen framebuffer";
    return nullptr;  // the destructor releases what was made and binds the window again
  }
  return target;
}

// Binds the window first, then deletes the buffers, skipping names still zero when Create gave up
// early.
OffscreenTarget::~OffscreenTarget() {
  if (!gl_) return;
  gl_->bindFramebuffer()(GL_FRAMEBUFFER, 0);
  if (depth_) gl_->deleteRenderbuffers()(1, &depth_);
  if (colour_) gl_->deleteRenderbuffers()(1, &colour_);
  if (framebuffer_) gl_->deleteFramebuffers()(1, &framebuffer_);
}

void OffscreenTarget::PresentTo(int windowWidth, int windowHeight) {
  const PixelRect fit = FitWithAspect(width_, height_, windowWidth, windowHeight);
  // The show's own state (scissor, colour mask, clear colour) must not leak into the bars or the blit.
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Splitting the bindings makes the window the destination and the target the source; the clear
  // below touches only the draw side, so the picture survives it.
  gl_->bindFramebuffer()(GL_DRAW_FRAMEBUFFER, 0);
  gl_->bindFramebuffer()(GL_READ_FRAMEBUFFER, framebuffer_);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Same size is a plain copy; any other size is filtered.
  const GLenum filter = (fit.width == width_ && fit.height == height_) ? GL_NEAREST : GL_LINEAR;
  gl_->blitFramebuffer()(0, 0, width_, height_, fit.x, fit.y, fit.x + fit.width, fit.y + fit.height,
                       GL_COLOR_BUFFER_BIT, filter);
  // Comes before the pop because the saved colour state includes the draw buffer choice, which
  // belongs to whichever framebuffer is bound.
  gl_->bindFramebuffer()(GL_FRAMEBUFFER, framebuffer_);
  glPopAttrib();
}

// GL_FRAMEBUFFER sets the draw and read bindings together; the viewport stays as it was.
void OffscreenTarget::BindWindow() { gl_->bindFramebuffer()(GL_FRAMEBUFFER, 0); }
void OffscreenTarget::BindTarget() { gl_->bindFramebuffer()(GL_FRAMEBUFFER, framebuffer_); }

}  // namespace vantoris
