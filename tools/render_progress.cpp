/*
 * Times a render from the object's construction and turns frame counts into a rewritten terminal
 * line and a closing summary. Update and EndLine share lastShown_, which spaces out the updates
 * and, below zero, means that no line is open. Finish calls EndLine first so that the summary
 * starts on a fresh line; a run that ends without Finish needs EndLine before other messages.
 */
#include "render_progress.h"

#include <unistd.h>

#include <cstdio>

namespace vantoris::tool {

RenderProgress::RenderProgress(const char* command)
    : command_(command), terminal_(isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

double RenderProgress::Elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void RenderProgress::Update(int64_t done, int64_t total, const FrameTimes&) {
  if (!terminal_ || total <= 0) return;
  const double elapsed = Elapsed();
  // The starting value of -1 lets the first call through at once, and done reaching total always
  // shows.
  if (done < total && elapsed - lastShown_ < 0.25) return;  // a few updates a second are enough
  lastShown_ = elapsed;
  const double fps = elapsed > 0 ? done / elapsed : 0;
  const double left = fps > 0 ? (total - done) / fps : 0;
  // The carriage return goes back over the old line, and \033[K clears what is left of a longer
  // one.
  std::fprintf(stderr, "\r%s: %3d%% (%lld/%lld frames), %.1f frames/s, %.0f s left\033[K", command_,
               static_cast<int>(100 * done / total), static_cast<long long>(done),
               static_cast<long long>(total), fps, left);
  std::fflush(stderr);
}

void RenderProgress::EndLine() {
  if (terminal_ && lastShown_ >= 0) std::fputc('\n', stderr);
  lastShown_ = -1;
}

void RenderProgress::Finish(const FrameTimes& t, const std::string& what, const char* outputStage) {
  EndLine();
  const double elapsed = Elapsed();
  // Shares of the drawing thread's time; the output runs beside it and shows as waiting for it.
  const double busy = t.drawSeconds + t.readBackSeconds + t.waitSeconds;
  auto share = [busy](double s) { return busy > 0 ? static_cast<int>(100 * s / busy + 0.5) : 0; };
  std::fprintf(stderr, "%s: %lld frames, %s in %.1f s (%.1f frames/s; drawing %d%%, read-back %d%%, waiting for %s %d%%)\n",
               command_, static_cast<long long>(t.frames), what.c_str(), elapsed,
               elapsed > 0 ? t.frames / elapsed : 0.0, share(t.drawSeconds), share(t.readBackSeconds),
               outputStage, share(t.waitSeconds));
}

}  // namespace vantoris::tool
