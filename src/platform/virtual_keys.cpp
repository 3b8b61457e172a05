/*
 * Translates contiguous runs of SDL keycodes by their offset from the run's first key, and finds
 * the remaining keys by a linear search of a constant table.
 */
#include "platform/virtual_keys.h"

#include <SDL_keycode.h>

namespace vantoris {

namespace {

struct KeyPair {
  SDL_Keycode sdl;
  int virtualKey;
};

// Left and right modifiers share one code, as do Return and keypad Enter, so the mapping cannot be
// reversed.
constexpr KeyPair kNamedKeys[] = {
    {SDLK_BACKSPACE, 8},  {SDLK_TAB, 9},         {SDLK_RETURN, 13},   {SDLK_KP_ENTER, 13},
    {SDLK_LSHIFT, 16},    {SDLK_RSHIFT, 16},     {SDLK_LCTRL, 17},    {SDLK_RCTRL, 17},
    {SDLK_LALT, 18},      {SDLK_RALT, 18},       {SDLK_PAUSE, 19},    {SDLK_CAPSLOCK, 20},
    {SDLK_ESCAPE, 27},    {SDLK_SPACE, 32},      {SDLK_PAGEUP, 33},   {SDLK_PAGEDOWN, 34},
    {SDLK_END, 35},       {SDLK_HOME, 36},       {SDLK_LEFT, 37},     {SDLK_UP, 38},
    {SDLK_RIGHT, 39},     {SDLK_DOWN, 40},       {SDLK_PRINTSCREEN, 44}, {SDLK_INSERT, 45},
    {SDLK_DELETE, 46},    {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107}, {SDLK_KP_MINUS, 109},
    {SDLK_KP_PERIOD, 110}, {SDLK_KP_DIVIDE, 111}, {SDLK_NUMLOCKCLEAR, 144}, {SDLK_SCROLLLOCK, 145},
};

}  // namespace

int VirtualKeyFromSdlKeycode(int32_t sdlKeycode) {
  if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z) return 'A' + (sdlKeycode - SDLK_a);
  if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9) return '0' + (sdlKeycode - SDLK_0);
  if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F12) return 112 + (sdlKeycode - SDLK_F1);
  // SDL places keypad 0 after keypad 9, so it needs its own case below; keypad 5 gives 97 + 4 =
  // 101.
  if (sdlKeycode >= SDLK_KP_1 && sdlKeycode <= SDLK_KP_9) return 97 + (sdlKeycode - SDLK_KP_1);
  if (sdlKeycode == SDLK_KP_0) return 96;
  for (const KeyPair& pair : kNamedKeys)
    if (pair.sdl == sdlKeycode) return pair.virtualKey;
  // No mapped key yields 0, so the result is unambiguous.
  return 0;
}

}  // namespace vantoris
