// Key names as --keys reads them and window keys with their modifiers map to the same transport.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include "preview/transport_keys.h"

namespace vantoris::preview {
namespace {

TEST(TransportKeysTest, NamesAndWindowKeysAgree) {
  struct Case {
    const char* name;
    int sdlKey;
    unsigned modifiers;
    TransportKey key;
  };
  // Names are read without regard to case, with spaces allowed around the plus, and either the
  // left or the right modifier key counts. The Control+Right row also holds Shift on the window
  // side: Ctrl wins, giving a second and not a pattern.
  const Case cases[] = {
      {"space", SDLK_SPACE, 0, TransportKey::kPause},
      {"Left", SDLK_LEFT, 0, TransportKey::kRowBack},
      {"right", SDLK_RIGHT, 0, TransportKey::kRowForward},
      {"Shift+Left", SDLK_LEFT, KMOD_LSHIFT, TransportKey::kPatternBack},
      {"shift + right", SDLK_RIGHT, KMOD_RSHIFT, TransportKey::kPatternForward},
      {"ctrl+left", SDLK_LEFT, KMOD_LCTRL, TransportKey::kSecondBack},
      {"Control+Right", SDLK_RIGHT, KMOD_RCTRL | KMOD_LSHIFT, TransportKey::kSecondForward},
      {"HOME", SDLK_HOME, 0, TransportKey::kHome},
      {"[", SDLK_LEFTBRACKET, 0, TransportKey::kLoopStart},
      {"bracketright", SDLK_RIGHTBRACKET, 0, TransportKey::kLoopEnd},
      {"\\", SDLK_BACKSLASH, 0, TransportKey::kLoopClear},
      {"tab", SDLK_TAB, 0, TransportKey::kPanel},
      {"Escape", SDLK_ESCAPE, 0, TransportKey::kQuit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeyFromName(c.name), c.key);
    EXPECT_EQ(KeyFromSdl(c.sdlKey, c.modifiers), c.key);
  }
  // An unknown modifier is refused, not dropped, so "alt+left" doesn't become "left"; "leftt"
  // shows that a matching beginning isn't enough.
  for (const char* unknown : {"", "alt+left", "leftt", "q"}) EXPECT_EQ(KeyFromName(unknown), std::nullopt) << unknown;
  EXPECT_EQ(KeyFromSdl(SDLK_q, 0), std::nullopt);
}

}  // namespace
}  // namespace vantoris::preview
