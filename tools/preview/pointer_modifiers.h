// The modifier keys held while the mouse acts, as the X server has them: a click's Shift or Ctrl
// counts even when the window has not yet been told of the key (its focus still arriving, or the
// key pressed before the window opened), and as the window was told. Elsewhere than on X11, SDL's
// own modifier state.
#pragma once

struct SDL_Window;

namespace vantoris::preview {

// SDL's KMOD_SHIFT and KMOD_CTRL bits.
unsigned ModifiersHeld(SDL_Window* window);

}  // namespace vantoris::preview
