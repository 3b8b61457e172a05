// Silences the process's standard error for the life of the object. System libraries print their
// own noise while SDL probes for displays and sound devices that are not there; the show reports
// the outcome itself in one line.
#pragma once

namespace vantoris {

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace vantoris
