// A production of its own length for end-to-end tests: title "Short show", a loop of 8000 ms and an
// end at 12000 ms, red full-screen for the first 4 s of the loop and green for the rest, so that
// any picture tells the timeline time it shows (red again after 8 s: the loop restarted).
#pragma once

#include <string>

namespace vantoris::test {

constexpr int kShortLoopMs = 8000;
constexpr int kShortEndMs = 12000;

inline const char* ShortShowSource() {
  return "show: {title: \"Short show\", loop: 8000, end: 12000}\n"
         "timeline:\n"
         "  - {kind: rect, start: 0, end: 4000, color: [255, 0, 0], blend: opaque}\n"
         "  - {kind: rect, start: 4000, end: loop, color: [0, 255, 0], blend: opaque}\n";
}

}  // namespace vantoris::test
