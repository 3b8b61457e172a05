// Progress of a long render on stderr: on a terminal, one line kept up to date (share done, frames
// per second, time left); elsewhere nothing until the end. Either way a short summary at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "video/frame_loop.h"

namespace vantoris::tool {

class RenderProgress {
 public:
  explicit RenderProgress(const char* command);
  void Update(int64_t done, int64_t total, const FrameTimes& times);
  // `what` names the result, e.g. "640x480 at 60 fps, 93.9 s -> vantoris.mp4".
  void Finish(const FrameTimes& times, const std::string& what, const char* outputStage);

 private:
  double Elapsed() const;
  const char* command_;
  bool terminal_;
  std::chrono::steady_clock::time_point start_;
  double lastShown_ = -1;
};

}  // namespace vantoris::tool
