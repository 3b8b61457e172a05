// What the show asks of its window, whichever system draws it: the caption, the picture's size in
// pixels, and full screen or a framed window.
#pragma once

namespace vantoris {

struct DisplayRequest {
  const char* caption = "";
  int width = 640;
  int height = 480;
  bool fullScreen = true;
};

}  // namespace vantoris
