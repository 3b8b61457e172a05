// Drawing over the show's picture in window pixels: x right, y down, (0, 0) the window's top-left
// corner. A WindowPass saves every OpenGL attribute and both matrices when it starts and restores
// them when it ends, so what the preview draws (its message bar, timeline strip, prompt) never
// changes the state the show's next frame starts from. In between, drawing is flat and blended:
// no depth, lighting, fog, culling, alpha test, texture generation, texturing or scissor.
#pragma once

namespace vantoris::preview {

class WindowPass {
 public:
  WindowPass(int windowWidth, int windowHeight);
  ~WindowPass();
  WindowPass(const WindowPass&) = delete;
  WindowPass& operator=(const WindowPass&) = delete;
};

}  // namespace vantoris::preview
