// Windows virtual-key codes for SDL keys, so key flags keep the indices the show's logic uses
// (Escape is 27, letters are their upper-case ASCII codes, digits their ASCII codes).
#pragma once

#include <cstdint>

namespace vantoris {

constexpr int kVirtualKeyEscape = 27;

// The virtual-key code of an SDL keycode, or 0 for keys without one.
int VirtualKeyFromSdlKeycode(int32_t sdlKeycode);

}  // namespace vantoris
