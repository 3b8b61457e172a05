/*
 * Carries one Show through its life: StartUp, RunShow, then ShutDown. The window is created first,
 * because loading makes OpenGL calls and its progress callback swaps the display's buffers.
 * RunShow hands the loop a clock and frame steps that work on the same parts StartUp filled.
 */
#include "shell/show.h"

#include <chrono>
#include <thread>

#include "data/embedded.h"
#include "shell/command_line.h"
#include "shell/main_loop.h"

namespace vantoris {

bool CreateMainWindow(Show& show, const char* caption, int width, int height, bool fullScreen,
                      std::string* error) {
  show.state.screenWidth = width;
  show.state.screenHeight = height;
  DisplayRequest request;
  request.caption = caption;
  request.width = width;
  request.height = height;
  request.fullScreen = fullScreen;
  show.display = ShowDisplay::Create(request, error);
  return show.display != nullptr;
}

// The callback holds show by reference, so show must outlive it. A close request during loading
// only sets the quit flag: loading carries on, and the main loop then ends before its first frame.
LoadingProgress MakeLoadingProgress(Show& show) {
  return [&show](float fraction) {
    if (DrawLoadingProgress(show.state, show.events, fraction)) show.display->SwapBuffers();
  };
}

bool StartUp(Show& show, int argc, const char* const* argv, std::string* error) {
  const ShowOptions options = ParseCommandLine(argc, argv);
  if (!CreateMainWindow(show, productionTitle[0] ? productionTitle : kShowCaption, options.width, options.height,
                        options.fullScreen, error))
    return false;
  if (!PrepareProductionStep(show.parts, options.width, options.height, MakeLoadingProgress(show), error))
    return false;
  // Started last, so that the song does not play on while the production is still loading.
  StartMusicStep(show.parts, kSoundSampleRate);
  return true;
}

void ShowFrameSteps::Draw(int timelineMs) { DrawFrameStep(show_.parts, timelineMs); }
void ShowFrameSteps::Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
void ShowFrameSteps::Swap() { show_.display->SwapBuffers(); }

void RunShow(Show& show) {
  ShowPartsClock clock(show.parts);
  ShowFrameSteps steps(show);
  RunMainLoop(show.state, show.events, clock, steps, show.parts.production.length);
}

void ShutDown(Show& show) {
  // The display is null until CreateMainWindow has succeeded.
  if (show.display) show.display->RestoreDesktop();
}

}  // namespace vantoris
