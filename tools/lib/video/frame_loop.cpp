/*
 * Draws a window of show frames and passes their pictures to a sink, with drawing, read-back and
 * writing overlapped. A buffer number goes from `freeBuffers` to `reading`, then to the writer,
 * and returns through TakeReturned. Pictures are handed on in frame order because `reading` is a
 * queue. A failed read-back or a failed writer ends the drawing loop.
 */
#include "video/frame_loop.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <numeric>
#include <vector>

#include "render/show_frame.h"
#include "video/frame_history.h"
#include "video/frame_readback.h"

namespace vantoris {

namespace {

using Clock = std::chrono::steady_clock;

// Pictures being read back while the next frame is drawn, and pictures with the writer (waiting
// or being written): enough for each stage to go on while the others take longer for a frame.
constexpr int kReadsInFlight = 2;
constexpr int kWithWriter = 3;

// Moves `mark` to now, so successive calls split the elapsed time into stages without gaps or
// overlap.
double SecondsSince(Clock::time_point& mark) {
  const Clock::time_point now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - mark).count();
  mark = now;
  return seconds;
}

}  // namespace

// The two buffers must not overlap: row 0 is copied from the last row while later rows are still
// unread.
void ToScreenRows(const uint8_t* bottomUpRgba, int width, int height, uint8_t* topDownRgba) {
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    uint8_t* out = topDownRgba + static_cast<size_t>(y) * row;
    std::memcpy(out, bottomUpRgba + static_cast<size_t>(height - 1 - y) * row, row);
    for (size_t i = 3; i < row; i += 4) out[i] = 255;  // the screen shows no alpha
  }
}

bool DrawShowFrames(HeadlessDisplay& display, RenderState& state, const Production& production,
                    const ShowRun& run, FrameWindow window, const FrameSink& sink,
                    const FrameProgress& progress, FrameTimes* times, std::string* error) {
  FrameTimes local;
  FrameTimes& t = times ? *times : local;
  // A window wholly past the end of the run becomes empty and counts as success.
  window.end = std::min(window.end, run.frames());
  if (window.count() <= 0) return true;
  const int64_t firstDrawn = FirstFrameToDraw(state, production.timelineHead, run.clockMs, window, production.length.loopMs);

  // 2 + 3 + 1 = 6 buffers; the extra one is for the frame whose read-back is just starting.
  FrameReadback readback(display.width(), display.height(), kReadsInFlight + kWithWriter + 1);
  std::vector<int> freeBuffers(static_cast<size_t>(readback.buffers()));
  std::iota(freeBuffers.begin(), freeBuffers.end(), 0);
  struct Reading {
    int64_t frame;
    int buffer;
  };
  std::deque<Reading> reading;
  // Declared after `readback` and so destroyed before it, while the mapped pixels it was given
  // still exist.
  FrameWriter writer(sink);
  bool ok = true;
  Clock::time_point mark = Clock::now();

  auto handOn = [&] {
    const Reading r = reading.front();
    reading.pop_front();
    const uint8_t* pixels = readback.Map(r.buffer);
    t.readBackSeconds += SecondsSince(mark);
    if (!pixels) {
      // Only the first failure sets the message.
      if (ok && error) *error = "cannot read the picture back from OpenGL";
      ok = false;
      return;
    }
    writer.Push(r.frame, r.buffer, pixels);
  };

  for (int64_t frame = firstDrawn; frame < window.end && ok && !writer.failed(); ++frame) {
    mark = Clock::now();
    DrawShowFrame(state, production, run.clockMs[static_cast<size_t>(frame)]);
    t.drawSeconds += SecondsSince(mark);
    // Drawn only for the state it leaves to later frames, so it takes no buffer and reaches no
    // sink.
    if (frame < window.first) {
      ++t.warmUpFrames;
      continue;
    }
    // At most two buffers are in `reading` here, so at least four are with the writer when none is
    // free. A returned buffer is unmapped before reuse, as OpenGL cannot read pixels into a mapped
    // one.
    if (freeBuffers.empty()) {
      const int buffer = writer.TakeReturned();
      readback.Unmap(buffer);
      freeBuffers.push_back(buffer);
      t.waitSeconds += SecondsSince(mark);
    }
    const int buffer = freeBuffers.back();
    freeBuffers.pop_back();
    readback.Start(buffer);
    reading.push_back({frame, buffer});
    t.readBackSeconds += SecondsSince(mark);
    // Frame 0 of a window is handed on once frame 2 has started its read-back.
    if (static_cast<int>(reading.size()) > kReadsInFlight) handOn();
    if (progress) progress(writer.framesWritten(), window.count(), t);
  }
  mark = Clock::now();
  while (!reading.empty() && ok) handOn();
  std::string writeError;
  // Finish runs even after a read-back failure, but its error is then not reported over the
  // earlier one.
  if (!writer.Finish(&writeError) && ok) {
    if (error) *error = writeError;
    ok = false;
  }
  // handOn moved `mark` on with each drained picture, so this adds only the time since the last of
  // them.
  t.waitSeconds += SecondsSince(mark);
  t.frames += writer.framesWritten();
  t.outputSeconds += writer.busySeconds();
  // The calls in the loop trail behind the writer; this one reports the final count.
  if (ok && progress) progress(writer.framesWritten(), window.count(), t);
  return ok;  // the read-back buffers still mapped are unmapped as `readback` goes
}

}  // namespace vantoris
