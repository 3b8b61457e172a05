/*
 * Cuts a frame window into contiguous pieces, settles how many to run at once, and draws each in a
 * forked child while the parent polls them all. Results come back through one anonymous shared
 * mapping holding a PieceReport per piece, set up before the first fork so that every child
 * inherits it. The parent reads progress from there while children run, the error text once one
 * has failed, and the timings after all have been reaped. The exit status alone decides whether a
 * piece succeeded; the first failure stops the rest.
 */
#include "video_pieces.h"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include "base/format_message.h"

namespace vantoris::tool {

namespace {

constexpr int kMaxJobs = 64;
constexpr int64_t kMinFramesPerPiece = 600;  // 10 s at 60 fps: start-up takes about a second
constexpr int kProcessorsPerJob = 2;
// Asked for, pieces may be shorter, but not so short that start-up is all they do.
constexpr int64_t kMinFramesPerRequestedPiece = 30;

void AddTimes(FrameTimes& total, const FrameTimes& piece) {
  total.frames += piece.frames;
  total.warmUpFrames += piece.warmUpFrames;
  total.drawSeconds += piece.drawSeconds;
  total.readBackSeconds += piece.readBackSeconds;
  total.waitSeconds += piece.waitSeconds;
  total.outputSeconds += piece.outputSeconds;
}

}  // namespace

// Each edge is computed from the whole count, so rounding never accumulates and one piece's end is
// the next one's start: 10 frames from 0 in 3 pieces give 0-3, 3-6 and 6-10, ends exclusive. The
// piece count is held between 1 and the frame count; an empty window yields an empty list.
std::vector<FrameWindow> SplitWindow(FrameWindow window, int pieces) {
  std::vector<FrameWindow> result;
  const int64_t count = std::max<int64_t>(window.count(), 0);
  pieces = static_cast<int>(std::clamp<int64_t>(pieces, 1, std::max<int64_t>(count, 1)));
  for (int i = 0; i < pieces; ++i) {
    const FrameWindow piece{window.first + count * i / pieces, window.first + count * (i + 1) / pieces};
    if (piece.count() > 0) result.push_back(piece);
  }
  return result;
}

int UsableProcessors() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0 && CPU_COUNT(&mask) > 0) return CPU_COUNT(&mask);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int DefaultJobs(int64_t frames) {
  const int processors = UsableProcessors();
  const int64_t byLength = std::max<int64_t>(1, frames / kMinFramesPerPiece);
  // With 16 processors and 3600 frames this is min(16 / 2, 3600 / 600) = 6. On a single processor
  // 1 / 2 is 0, which the clamp raises to 1.
  return static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(processors / kProcessorsPerJob, byLength), 1, kMaxJobs));
}

// Asking for 8 with 4 processors and 90 frames gives min(8, 4, 90 / 30) = 3 and a note. A request
// below 1 is raised to 1 without one. `note` is written only when the number is lowered, and must
// not be null then.
int CappedJobs(int requested, int64_t frames, std::string* note) {
  const int processors = UsableProcessors();
  const int64_t byLength = std::max<int64_t>(1, frames / kMinFramesPerRequestedPiece);
  const int jobs = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>({requested, processors, byLength}), 1, kMaxJobs));
  if (jobs < requested)
    *note = FormatMessage("--jobs %d lowered to %d (%d processors usable, %lld frames: at least %lld a piece)", requested,
                          jobs, processors, static_cast<long long>(frames),
                          static_cast<long long>(kMinFramesPerRequestedPiece));
  return jobs;
}

bool RenderPieces(const std::vector<FrameWindow>& pieces, const PieceRenderer& render,
                  const std::function<void(int piece, pid_t child)>& started,
                  const std::function<void()>& inChild, RenderProgress& progress, FrameTimes* times,
                  std::string* error) {
  const size_t bytes = sizeof(PieceReport) * pieces.size();
  void* shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    *error = std::string("cannot share memory with the pieces' processes (") + std::strerror(errno) + ")";
    return false;
  }
  PieceReport* reports = static_cast<PieceReport*>(shared);
  for (size_t i = 0; i < pieces.size(); ++i) new (&reports[i]) PieceReport{};

  const pid_t parent = getpid();
  std::vector<pid_t> children(pieces.size(), -1);
  bool ok = true;
  std::fflush(nullptr);  // nothing buffered is written twice
  for (size_t i = 0; i < pieces.size() && ok; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      // A piece outlives no parent: it is stopped (and cleans up) when the parent dies.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // The death signal covers only a parent that dies after the prctl call. If it died between
      // fork and prctl, the parent id has already changed, and the child leaves here.
      if (getppid() != parent) _exit(1);
      if (inChild) inChild();
      PieceReport& report = reports[i];
      const bool rendered = render(static_cast<int>(i), pieces[i], report);
      std::fflush(nullptr);
      // _exit skips the exit handlers and static destructors inherited from the parent. It also
      // skips stdio's flush, hence the explicit one before it.
      _exit(rendered ? 0 : 1);
    }
    if (child < 0) {
      *error = std::string("cannot start a process for a piece (") + std::strerror(errno) + ")";
      ok = false;
      break;
    }
    children[i] = child;
    if (started) started(static_cast<int>(i), child);
  }

  if (!ok)
    for (pid_t child : children)
      if (child > 0) kill(child, SIGTERM);

  int64_t total = 0;
  for (const FrameWindow& piece : pieces) total += piece.count();
  size_t running = 0;
  for (pid_t child : children) running += child > 0;
  while (running > 0) {
    for (size_t i = 0; i < children.size(); ++i) {
      if (children[i] <= 0) continue;
      int status = 0;
      const pid_t got = waitpid(children[i], &status, WNOHANG);
      // Still running, or the wait was interrupted: look again next round. Any other waitpid error
      // falls through and counts as a failed piece, so the loop cannot wait forever on it.
      if (got == 0 || (got < 0 && errno == EINTR)) continue;
      children[i] = -1;
      --running;
      const bool pieceOk = got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      // Only the first failure sets the error. Clearing `ok` keeps the siblings killed below,
      // which then also end abnormally, from replacing it; after a failed fork it is already clear
      // and this loop just reaps.
      if (!pieceOk && ok) {
        ok = false;
        reports[i].error[sizeof reports[i].error - 1] = 0;
        *error = reports[i].error[0] ? reports[i].error
                                     : "the process drawing frames " + std::to_string(pieces[i].first) + " to " +
                                           std::to_string(pieces[i].end - 1) + " failed";
        for (pid_t other : children)
          if (other > 0) kill(other, SIGTERM);  // the others' work is of no use now
      }
    }
    FrameTimes sum;
    int64_t done = 0;
    // Relaxed order is enough because the count is only displayed; no other shared data is read on
    // the strength of it.
    for (size_t i = 0; i < pieces.size(); ++i) done += reports[i].framesDone.load(std::memory_order_relaxed);
    progress.Update(done, total, sum);
    if (running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The timings are plain fields, so they are read only now that every child has exited, and
  // before the mapping goes away.
  if (ok && times)
    for (size_t i = 0; i < pieces.size(); ++i) AddTimes(*times, reports[i].times);
  munmap(shared, bytes);
  return ok;
}

}  // namespace vantoris::tool
