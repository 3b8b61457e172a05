#include <deque>

#include "platform/win32_display.h"
#include "platform/win32_window_proc.h"

namespace vantoris {

namespace {

// Events of messages handled but not yet polled. A message sent to the window (the close button's
// WM_CLOSE comes from DefWindowProc's handling of another message, or straight from the system) is
// handled inside PeekMessage or DispatchMessage, so its event is kept here until Poll hands it out.
std::deque<WindowEvent>& PendingEvents() {
  static std::deque<WindowEvent> pending;
  return pending;
}

}  // namespace

LRESULT CALLBACK ShowWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      return 0;
    case WM_CLOSE:
      PendingEvents().push_back({WindowEventType::kClose, 0});
      return 0;
    case WM_KEYDOWN:
      PendingEvents().push_back({WindowEventType::kKeyDown, static_cast<int>(wParam & 0xFF)});
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool TakeWindowEvent(WindowEvent& event) {
  std::deque<WindowEvent>& pending = PendingEvents();
  if (pending.empty()) return false;
  event = pending.front();
  pending.pop_front();
  return true;
}

bool Win32EventSource::Poll(WindowEvent& event) {
  if (TakeWindowEvent(event)) return true;
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return TakeWindowEvent(event);
  TranslateMessage(&message);
  DispatchMessageA(&message);
  if (!TakeWindowEvent(event)) event = WindowEvent{};
  return true;
}

}  // namespace vantoris
