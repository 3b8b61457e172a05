#include "platform/sdl_display.h"

#include "platform/leak_check.h"

#include <SDL.h>
#include <GL/gl.h>

#include <utility>

#include "base/format_message.h"
#include "platform/offscreen_target.h"
#include "platform/quiet_stderr.h"
#include "platform/x11_window.h"

namespace vantoris {

namespace {

bool IsInvisibleDriver(const char* driver) {
  for (const char* name : {"offscreen", "dummy", "evdev"})
    if (SDL_strcasecmp(driver, name) == 0) return true;
  return false;
}

// Why no display could be had, naming the display the environment asked for.
std::string NoDisplayReason() {
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  const bool hasX11 = x11 && *x11, hasWayland = wayland && *wayland;
  if (!hasX11 && !hasWayland) return "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  if (!hasWayland) return FormatMessage("cannot open a window: cannot open the X display %s", x11);
  if (!hasX11) return FormatMessage("cannot open a window: cannot open the Wayland display %s", wayland);
  return FormatMessage("cannot open a window: cannot open the X display %s or the Wayland display %s", x11, wayland);
}

enum class WindowKind { kWindowed, kFullScreenMode, kFullScreenDesktop };

bool DisplayHasMode(int width, int height) {
  const int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == width && mode.h == height) return true;
  }
  return false;
}

Uint32 WindowFlags(WindowKind kind) {
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
  if (kind == WindowKind::kFullScreenMode) flags |= SDL_WINDOW_FULLSCREEN;
  if (kind == WindowKind::kFullScreenDesktop) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  return flags;
}

void SetContextAttributes(int depthBits) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
}

// The size the window really has: on X11 as the server says (see x11_window.h), elsewhere SDL's.
void RealDrawableSize(SDL_Window* window, int* width, int* height) {
  if (!X11WindowSize(window, width, height)) SDL_GL_GetDrawableSize(window, width, height);
}

// The display the window is on (the first one when SDL cannot tell).
int DisplayOf(SDL_Window* window) {
  const int index = SDL_GetWindowDisplayIndex(window);
  return index < 0 ? 0 : index;
}

// Without a window manager nobody carries out a full-screen request: the window is placed over
// its screen here, as a window manager would.
void CoverScreenWithoutWindowManager(SDL_Window* window) {
  if (X11HasWindowManager(window)) return;
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(DisplayOf(window), &bounds) != 0) return;
  X11CoverScreen(window, bounds.x, bounds.y, bounds.w, bounds.h);
}

}  // namespace

std::unique_ptr<SdlDisplay> SdlDisplay::Create(const DisplayRequest& request, std::string* error) {
  int initResult;
  {
    QuietStderr quiet;
    initResult = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  if (initResult != 0) {
    if (error) *error = FormatMessage("%s (%s)", NoDisplayReason().c_str(), SDL_GetError());
    return nullptr;
  }
  // From here on a failed step just returns: the display's destructor releases what was made.
  std::unique_ptr<SdlDisplay> display(new SdlDisplay());
  display->width_ = request.width;
  display->height_ = request.height;
  // Without a display SDL falls back to drivers that show nothing; the show would then play unseen.
  // Those run only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* requestedDriver = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (!requestedDriver || !*requestedDriver) && IsInvisibleDriver(driver)) {
    if (error) *error = NoDisplayReason();
    return nullptr;
  }

  WindowKind kinds[2] = {WindowKind::kWindowed, WindowKind::kWindowed};
  int kindCount = 1;
  if (request.fullScreen) {
    kindCount = 0;
    if (DisplayHasMode(request.width, request.height)) kinds[kindCount++] = WindowKind::kFullScreenMode;
    kinds[kindCount++] = WindowKind::kFullScreenDesktop;
  }

  std::string lastFailure;  // every failed attempt says why; one is made at least
  for (int k = 0; k < kindCount && !display->context_; ++k) {
    for (int depthBits : {32, 24}) {
      SetContextAttributes(depthBits);
      SDL_Window* window = SDL_CreateWindow(request.caption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                            request.width, request.height, WindowFlags(kinds[k]));
      if (!window) {
        lastFailure = FormatMessage("cannot open a window (%s)", SDL_GetError());
        continue;
      }
      SDL_GLContext context = SDL_GL_CreateContext(window);
      if (!context) {
        lastFailure = FormatMessage("cannot create an OpenGL context (%s)", SDL_GetError());
        SDL_DestroyWindow(window);
        continue;
      }
      KeepLoadedLibraries();  // the GL driver's leaks stay attributable (leak-checked builds only)
      display->window_ = window;
      display->context_ = context;
      display->switchedMode_ = kinds[k] == WindowKind::kFullScreenMode;
      break;
    }
  }
  if (!display->context_) {
    if (error) *error = std::move(lastFailure);
    return nullptr;
  }
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  display->depthBits_ = depthBits;

  if (display->switchedMode_) {
    // A mode switch the display did not carry out falls back to covering the desktop.
    SDL_DisplayMode current;
    if (SDL_GetCurrentDisplayMode(DisplayOf(display->window_), &current) != 0 || current.w != request.width ||
        current.h != request.height) {
      SDL_SetWindowFullscreen(display->window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      display->switchedMode_ = false;
    }
  }
  if (request.fullScreen) {
    SDL_ShowCursor(SDL_DISABLE);
    CoverScreenWithoutWindowManager(display->window_);
    int drawableWidth = 0, drawableHeight = 0;
    RealDrawableSize(display->window_, &drawableWidth, &drawableHeight);
    bool sizeDiffers = drawableWidth != request.width || drawableHeight != request.height;
    // A desktop window may not have been given the desktop's size yet; the desktop decides.
    SDL_DisplayMode desktop;
    if (!display->switchedMode_ && SDL_GetDesktopDisplayMode(0, &desktop) == 0)
      sizeDiffers = sizeDiffers || desktop.w != request.width || desktop.h != request.height;
    if (sizeDiffers) {
      std::string offscreenError;
      display->offscreen_ = OffscreenTarget::Create(request.width, request.height, SDL_GL_GetProcAddress,
                                                    &offscreenError);
      if (!display->offscreen_) {
        if (error) *error = FormatMessage("cannot draw the requested size on this screen: %s", offscreenError.c_str());
        return nullptr;
      }
      display->depthBits_ = display->offscreen_->depthBits();
    }
  }
  // The screen saver stays off while the window exists, whatever SDL was told at start-up.
  SDL_DisableScreenSaver();
  SDL_RaiseWindow(display->window_);
  return display;
}

SdlDisplay::~SdlDisplay() {
  offscreen_.reset();
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlDisplay::SwapBuffers() {
  if (offscreen_) {
    // The window's real size, asked each frame: a window manager may still be resizing it.
    int drawableWidth = 0, drawableHeight = 0;
    RealDrawableSize(window_, &drawableWidth, &drawableHeight);
    offscreen_->PresentTo(drawableWidth, drawableHeight);
  }
  SDL_GL_SwapWindow(window_);
}

void SdlDisplay::RestoreDesktop() {
  if (window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN)) SDL_SetWindowFullscreen(window_, 0);
  SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace vantoris
