// Handing pictures on (to an encoder, or to files) on a thread of its own, so that the next frames
// are drawn while one is written. Frames are handed on in the order they are pushed, each from a
// buffer the drawing thread lends; the writer gives each buffer back when it is done with it. A sink
// that fails stops the writer: the frames after it are given back unwritten.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vantoris {

// Receives frame `frame` of the run as the framebuffer holds it: rows bottom first, four bytes a
// pixel (RGBA; the alpha byte is not the screen's). Runs on the writer's thread. False (with one
// line in `error`) stops the writing.
using FrameSink = std::function<bool(int64_t frame, const uint8_t* bottomUpRgba, std::string* error)>;

class FrameWriter {
 public:
  explicit FrameWriter(FrameSink sink);
  ~FrameWriter();
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  void Push(int64_t frame, int buffer, const uint8_t* pixels);
  // A buffer the writer is done with, waiting for one when none is.
  int TakeReturned();
  // Waits until every frame pushed has been handled and stops the thread; false with the sink's
  // reason when it failed. Every buffer has been given back by then (TakeReturned gets them).
  bool Finish(std::string* error);
  bool failed() const;
  int64_t framesWritten() const;
  double busySeconds() const;  // time spent in the sink

 private:
  struct Job {
    int64_t frame;
    int buffer;
    const uint8_t* pixels;
  };
  void Run();

  FrameSink sink_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::deque<int> returned_;
  bool stopping_ = false;
  bool failed_ = false;
  std::string error_;
  int64_t written_ = 0;
  double busySeconds_ = 0;
  std::thread thread_;
};

}  // namespace vantoris
