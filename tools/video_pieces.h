// A render split into time windows drawn side by side, each in a process of its own with its own
// OpenGL context: one context draws about real time at large sizes, so a long render is only fast
// when several draw at once. Each piece begins early enough (FirstFrameToDraw) that its pictures
// equal a render's from the start, so the pieces join without a seam.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render_progress.h"
#include "video/frame_loop.h"
#include "video/show_run.h"

namespace vantoris::tool {

// `window` cut into `pieces` windows of nearly equal length, in order, none empty.
std::vector<FrameWindow> SplitWindow(FrameWindow window, int pieces);

// How many pieces are worth drawing at once for `frames` frames: a share of the usable processors (each
// piece's drawing, its driver's rasteriser threads and its encoder keep several busy), and few
// enough that each piece is long beside the start-up every process repeats.
int DefaultJobs(int64_t frames);
// The processors this process may run on (its CPU affinity mask, not the machine's count).
int UsableProcessors();
// A --jobs request held to the usable processors and to the frames there are; when lowered,
// `note` says to what and why.
int CappedJobs(int requested, int64_t frames, std::string* note);

// What a piece's process tells the one that started it, in memory they share.
struct PieceReport {
  std::atomic<int64_t> framesDone;
  FrameTimes times;
  char error[512];
};

// Renders one piece in the calling (child) process; false with the reason in `report.error`.
using PieceRenderer = std::function<bool(int piece, FrameWindow window, PieceReport& report)>;

// Runs `render` for every piece in a child process, all at once, showing their progress together,
// and waits for them. A piece that fails stops the others. `started` learns each child as it
// starts (for cleaning up after an interruption); `inChild` runs first in each child.
bool RenderPieces(const std::vector<FrameWindow>& pieces, const PieceRenderer& render,
                  const std::function<void(int piece, pid_t child)>& started,
                  const std::function<void()>& inChild, RenderProgress& progress, FrameTimes* times,
                  std::string* error);

}  // namespace vantoris::tool
