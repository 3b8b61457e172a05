/*
 * Checks a table of SDL keycodes against the Windows virtual-key codes expected for them, with 0
 * for keys that have none.
 */
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include "platform/virtual_keys.h"

namespace vantoris {
namespace {

TEST(VirtualKeysTest, SdlKeysMapToWindowsVirtualKeyCodes) {
  struct Case {
    SDL_Keycode sdl;
    int virtualKey;
  };
  // Letters change case: SDLK_a is 97, but the expected code is 'A', 65.
  const Case cases[] = {
      {SDLK_ESCAPE, 27}, {SDLK_a, 'A'},     {SDLK_z, 'Z'},      {SDLK_0, '0'},     {SDLK_9, '9'},
      {SDLK_SPACE, 32},  {SDLK_RETURN, 13}, {SDLK_LEFT, 37},    {SDLK_UP, 38},     {SDLK_RIGHT, 39},
      {SDLK_DOWN, 40},   {SDLK_F1, 112},    {SDLK_F12, 123},    {SDLK_KP_0, 96},   {SDLK_KP_9, 105},
      {SDLK_MENU, 0},    {SDLK_UNKNOWN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromSdlKeycode(c.sdl), c.virtualKey) << c.sdl;
}

}  // namespace
}  // namespace vantoris
