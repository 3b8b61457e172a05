#include "platform/win32_display.h"

#include "platform/win32_window_proc.h"

#include <GL/gl.h>

#include "base/format_message.h"
#include "platform/offscreen_target.h"

namespace vantoris {

namespace {

constexpr const char* kWindowClass = "OpenGL";
constexpr int kBitsPerPixel = 32;

std::string Win32Failure(const char* what) {
  return FormatMessage("%s (Windows error %lu)", what, static_cast<unsigned long>(GetLastError()));
}

bool RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  windowClass.lpfnWndProc = ShowWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kWindowClass;
  return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Switches the display to width x height at 32 bits per pixel; true only when the screen then has
// that size (a display without the mode may report success and keep its own).
bool SwitchDisplayMode(int width, int height) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  mode.dmBitsPerPel = kBitsPerPixel;
  mode.dmPelsWidth = width;
  mode.dmPelsHeight = height;
  if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) return false;
  if (GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height) return true;
  ChangeDisplaySettingsA(nullptr, 0);
  return false;
}

// The double-buffered RGBA format with a 32-bit depth buffer (the driver's nearest when it has
// none that deep), set on the window's device context.
bool SetShowPixelFormat(HDC dc, std::string* error) {
  PIXELFORMATDESCRIPTOR format{};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = kBitsPerPixel;
  format.cDepthBits = 32;
  format.iLayerType = PFD_MAIN_PLANE;
  const int index = ChoosePixelFormat(dc, &format);
  if (index == 0) {
    if (error) *error = Win32Failure("cannot create an OpenGL context: no double-buffered RGBA pixel format");
    return false;
  }
  if (!SetPixelFormat(dc, index, &format)) {
    if (error) *error = Win32Failure("cannot create an OpenGL context: the pixel format cannot be set");
    return false;
  }
  return true;
}

void* GetGlProcedure(const char* name) {
  void* entry = reinterpret_cast<void*>(wglGetProcAddress(name));
  // Some drivers answer a small number or -1 instead of null for a name they do not know.
  const intptr_t value = reinterpret_cast<intptr_t>(entry);
  return value >= -1 && value <= 3 ? nullptr : entry;
}

}  // namespace

bool Win32Display::CreateWindowAndContext(const DisplayRequest& request, std::string* error) {
  // Screen sizes in real pixels: without this a scaled desktop reports a smaller screen, and the
  // system would stretch the show's full-screen window over the real one.
  SetProcessDPIAware();
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!RegisterWindowClass(instance)) {
    if (error) *error = Win32Failure("cannot open a window: the window class cannot be registered");
    return false;
  }
  DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, extendedStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
  RECT frame = {0, 0, request.width, request.height};
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (request.fullScreen) {
    switchedMode_ = SwitchDisplayMode(request.width, request.height);
    if (!switchedMode_) frame = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    ShowCursor(FALSE);
    cursorHidden_ = true;
    style = WS_POPUP;
    extendedStyle = WS_EX_APPWINDOW;
    x = y = 0;
  }
  AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
  HWND window = CreateWindowExA(extendedStyle, kWindowClass, request.caption,
                                style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  if (!window) {
    if (error) *error = Win32Failure("cannot open a window");
    return false;
  }
  window_ = window;
  HDC dc = GetDC(window);
  dc_ = dc;
  if (!dc || !SetShowPixelFormat(dc, error)) return false;
  HGLRC context = wglCreateContext(dc);
  if (!context) {
    if (error) *error = Win32Failure("cannot create an OpenGL context");
    return false;
  }
  context_ = context;
  if (!wglMakeCurrent(dc, context)) {
    if (error) *error = Win32Failure("cannot make the OpenGL context current");
    return false;
  }
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(window);
  RECT client;
  GetClientRect(window, &client);
  windowWidth_ = client.right - client.left;
  windowHeight_ = client.bottom - client.top;
  return true;
}

std::unique_ptr<Win32Display> Win32Display::Create(const DisplayRequest& request, std::string* error) {
  // From here on a failed step just returns: the display's destructor releases what was made.
  std::unique_ptr<Win32Display> display(new Win32Display());
  display->width_ = request.width;
  display->height_ = request.height;
  if (!display->CreateWindowAndContext(request, error)) return nullptr;
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  display->depthBits_ = depthBits;
  if (request.fullScreen && (display->windowWidth_ != request.width || display->windowHeight_ != request.height)) {
    std::string offscreenError;
    display->offscreen_ = OffscreenTarget::Create(request.width, request.height, GetGlProcedure, &offscreenError);
    if (!display->offscreen_) {
      if (error) *error = FormatMessage("cannot draw the requested size on this screen: %s", offscreenError.c_str());
      return nullptr;
    }
    display->depthBits_ = display->offscreen_->depthBits();
  }
  // Neither the screen saver nor the monitor's power-saving may start while the show runs.
  SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
  // The frame loop's 10 ms sleeps last 10 ms, not a 15.6 ms scheduler tick.
  timeBeginPeriod(1);
  display->timerRaised_ = true;
  return display;
}

Win32Display::~Win32Display() {
  offscreen_.reset();
  if (context_) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(static_cast<HGLRC>(context_));
  }
  if (dc_) ReleaseDC(static_cast<HWND>(window_), static_cast<HDC>(dc_));
  if (window_) DestroyWindow(static_cast<HWND>(window_));
  RestoreDesktop();
  SetThreadExecutionState(ES_CONTINUOUS);
  if (timerRaised_) timeEndPeriod(1);
}

void Win32Display::SwapBuffers() {
  if (offscreen_) offscreen_->PresentTo(windowWidth_, windowHeight_);
  ::SwapBuffers(static_cast<HDC>(dc_));
}

void Win32Display::RestoreDesktop() {
  if (switchedMode_) ChangeDisplaySettingsA(nullptr, 0);
  switchedMode_ = false;
  if (cursorHidden_) ShowCursor(TRUE);
  cursorHidden_ = false;
}

}  // namespace vantoris
