// One run of the show: start-up in its fixed order, the main loop, and shutdown.
//
//   StartUp:  command line, window and context, then PrepareShow (shell/show_setup.h: texture
//             tables, first clear, capture textures and jitter table, production data advancing the
//             loading bar, display lists, scene animation switches), then the music.
//   Run:      frames until Escape, the window's close button, or the end of the show.
//   ShutDown: the desktop's display mode and the cursor come back; nothing else is released.
#pragma once

#include <memory>
#include <string>

#include "platform/show_display.h"
#include "shell/loading_bar.h"
#include "shell/main_loop.h"
#include "shell/shell_state.h"
#include "shell/show_clock.h"
#include "shell/show_parts.h"

namespace vantoris {

constexpr const char* kShowCaption = "vANTORIS";  // the caption when the production has no title
constexpr int kSoundSampleRate = 44100;

struct Show {
  ShellState state;
  std::unique_ptr<ShowDisplay> display;
  ShowEventSource events;
  ShowParts parts;  // what the other subsystems build and play
};

// Opens the window and its context for the show; false with the reason in `error` when it cannot.
bool CreateMainWindow(Show& show, const char* caption, int width, int height, bool fullScreen,
                      std::string* error);
// False (with a one-line reason in `error`) only when there is no window or OpenGL context.
bool StartUp(Show& show, int argc, const char* const* argv, std::string* error);
void RunShow(Show& show);
void ShutDown(Show& show);

// What each frame of RunShow does: draw the timeline, sleep, swap.
class ShowFrameSteps : public FrameSteps {
 public:
  explicit ShowFrameSteps(Show& show) : show_(show) {}
  void Draw(int timelineMs) override;
  void Sleep(int ms) override;
  void Swap() override;

 private:
  Show& show_;
};

// The loading bar of this show, as the loader calls it.
LoadingProgress MakeLoadingProgress(Show& show);

}  // namespace vantoris
