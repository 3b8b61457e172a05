// The show's window on Windows: a Win32 window with its own window procedure and a WGL context
// (double-buffered RGBA, 32 bits per pixel, a 32-bit depth buffer where the driver offers one),
// current on the calling thread.
//
// Windowed: a window with a caption, a system menu and a minimise box that cannot be resized; its
// client area is exactly the requested size. Full screen: ChangeDisplaySettings switches the
// display to the requested mode at 32 bits per pixel and a borderless window covers it; where the
// display has no such mode, the window covers the desktop instead, the requested size is drawn off
// screen and scaled to fit with its aspect kept. The cursor is hidden in full screen; the screen
// saver and monitor power-down are refused while the window exists.
//
// The window procedure turns the messages that matter into WindowEvents: a key press (its virtual
// key code), the close button. Win32EventSource takes one message from the thread's queue per
// Poll, as the show's loop expects. <windows.h> stays inside the platform's .cpp files.
#pragma once

#include <memory>
#include <string>

#include "platform/display_request.h"
#include "platform/window_events.h"

namespace vantoris {

class OffscreenTarget;

class Win32Display {
 public:
  // Null when no window or context can be had; `error` then says what failed, in one line.
  static std::unique_ptr<Win32Display> Create(const DisplayRequest& request, std::string* error);
  ~Win32Display();

  // Shows the frame just drawn (scaling it first when drawing off screen).
  void SwapBuffers();
  // Puts the desktop's display mode back and shows the cursor again.
  void RestoreDesktop();

  int width() const { return width_; }
  int height() const { return height_; }
  int depthBits() const { return depthBits_; }
  bool drawsOffscreen() const { return offscreen_ != nullptr; }
  bool switchedMode() const { return switchedMode_; }

 private:
  Win32Display() = default;
  bool CreateWindowAndContext(const DisplayRequest& request, std::string* error);
  int width_ = 0, height_ = 0, depthBits_ = 0;
  int windowWidth_ = 0, windowHeight_ = 0;  // the client area's real size
  bool switchedMode_ = false;
  bool cursorHidden_ = false;
  bool timerRaised_ = false;  // the system timer runs at 1 ms while the window exists
  void* window_ = nullptr;   // HWND
  void* dc_ = nullptr;       // HDC of the window (its class keeps one of its own)
  void* context_ = nullptr;  // HGLRC
  std::unique_ptr<OffscreenTarget> offscreen_;
};

// The window's messages, one per Poll: a message the window procedure turned into an event gives
// that event, any other message counts as kOther.
class Win32EventSource : public EventSource {
 public:
  bool Poll(WindowEvent& event) override;
};

}  // namespace vantoris
