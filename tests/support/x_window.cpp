/*
 * Reads a window's pixels and sends it a close request, each over a short-lived X connection of
 * its own. Xlib reports errors through a process-wide handler rather than return values, so
 * Connection installs one that sets xFailed, and the functions test that flag after a call that
 * waits for the server.
 */
#include "support/x_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vantoris::test {

namespace {

// Reports X errors (a window that vanished) as failures instead of ending the test program.
bool xFailed = false;
int RecordError(Display*, XErrorEvent*) {
  xFailed = true;
  return 0;
}

// Holds the display and the error handler for one operation. The handler is shared by the whole
// process, so connections must not overlap.
class Connection {
 public:
  Connection() : display_(XOpenDisplay(nullptr)) {
    if (display_) previous_ = XSetErrorHandler(RecordError);
    xFailed = false;
  }
  ~Connection() {
    if (!display_) return;
    // Waits for outstanding errors while RecordError is still installed; otherwise a late one
    // would reach the previous handler.
    XSync(display_, False);
    XSetErrorHandler(previous_);
    XCloseDisplay(display_);
  }
  Display* get() const { return display_; }

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// Scales one colour channel to 0..255 by its mask. For mask 0xF800 the shift is 11 and the maximum
// 31, so a stored 16 becomes 16 * 255 / 31 = 131. The mask's bits must be contiguous.
int ChannelFromMask(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long maximum = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / maximum);
}

}  // namespace

bool CaptureWindow(unsigned long window, WindowPicture* picture, std::string* error) {
  Connection connection;
  Display* display = connection.get();
  if (!display) {
    *error = "cannot open the X display";
    return false;
  }
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || xFailed) {
    *error = "the window is gone";
    return false;
  }
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) {
    *error = "cannot read the window's picture";
    return false;
  }
  // The picture is written only from here on, so a failed capture leaves the caller's copy
  // untouched.
  picture->width = attributes.width;
  picture->height = attributes.height;
  picture->rgb.resize(static_cast<size_t>(attributes.width) * attributes.height * 3);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      uint8_t* out = &picture->rgb[(static_cast<size_t>(y) * attributes.width + x) * 3];
      out[0] = static_cast<uint8_t>(ChannelFromMask(pixel, image->red_mask));
      out[1] = static_cast<uint8_t>(ChannelFromMask(pixel, image->green_mask));
      out[2] = static_cast<uint8_t>(ChannelFromMask(pixel, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return true;
}

bool SendWindowCloseRequest(unsigned long window, std::string* error) {
  Connection connection;
  Display* display = connection.get();
  if (!display) {
    *error = "cannot open the X display";
    return false;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 means the data is passed as longs, whatever their size on the platform.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  // XSendEvent only queues the request. The round trip brings back a bad-window error before
  // xFailed is tested.
  XSync(display, False);
  if (xFailed) {
    *error = "the window is gone";
    return false;
  }
  return true;
}

}  // namespace vantoris::test
