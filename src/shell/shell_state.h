// The few process-wide values the shell owns: the screen size chosen on the command line, the key
// flags and quit flag the window's events set, and the clock of the current frame. One instance
// per run; tests make fresh ones.
#pragma once

#include <cstdint>

namespace vantoris {

struct ShellState {
  int screenWidth = 0;
  int screenHeight = 0;
  uint8_t keyDown[256] = {};  // by Windows virtual-key code; set by a key press, never cleared
  uint8_t quitRequested = 0;  // close button, Escape, or the end of the show
  int clockMs = 0;            // the program clock of the current frame
};

}  // namespace vantoris
