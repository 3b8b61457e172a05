#include "preview/transport_keys.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>

namespace vantoris::preview {

namespace {

struct NamedKey {
  const char* name;
  TransportKey key;
};

constexpr NamedKey kNames[] = {
    {"space", TransportKey::kPause},
    {"left", TransportKey::kRowBack},
    {"right", TransportKey::kRowForward},
    {"shift+left", TransportKey::kPatternBack},
    {"shift+right", TransportKey::kPatternForward},
    {"ctrl+left", TransportKey::kSecondBack},
    {"ctrl+right", TransportKey::kSecondForward},
    {"home", TransportKey::kHome},
    {"[", TransportKey::kLoopStart},
    {"bracketleft", TransportKey::kLoopStart},
    {"]", TransportKey::kLoopEnd},
    {"bracketright", TransportKey::kLoopEnd},
    {"\\", TransportKey::kLoopClear},
    {"backslash", TransportKey::kLoopClear},
    {"tab", TransportKey::kPanel},
    {"escape", TransportKey::kQuit},
};

}  // namespace

std::optional<TransportKey> KeyFromName(const std::string& name) {
  std::string lower;
  for (char c : name)
    if (!std::isspace(static_cast<unsigned char>(c))) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("control+", 0) == 0) lower = "ctrl+" + lower.substr(8);
  for (const NamedKey& named : kNames)
    if (lower == named.name) return named.key;
  return std::nullopt;
}

std::optional<TransportKey> KeyFromSdl(int sdlKeycode, unsigned sdlModifiers) {
  const bool shift = sdlModifiers & KMOD_SHIFT;
  const bool ctrl = sdlModifiers & KMOD_CTRL;
  switch (sdlKeycode) {
    case SDLK_SPACE: return TransportKey::kPause;
    case SDLK_LEFT:
      return ctrl ? TransportKey::kSecondBack : shift ? TransportKey::kPatternBack : TransportKey::kRowBack;
    case SDLK_RIGHT:
      return ctrl ? TransportKey::kSecondForward : shift ? TransportKey::kPatternForward : TransportKey::kRowForward;
    case SDLK_HOME: return TransportKey::kHome;
    case SDLK_LEFTBRACKET: return TransportKey::kLoopStart;
    case SDLK_RIGHTBRACKET: return TransportKey::kLoopEnd;
    case SDLK_BACKSLASH: return TransportKey::kLoopClear;
    case SDLK_TAB: return TransportKey::kPanel;
    case SDLK_ESCAPE: return TransportKey::kQuit;
    default: return std::nullopt;
  }
}

StdinKeys::StdinKeys() {
  std::thread([queue = queue_] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      KeyLine read{KeyFromName(line), {}};
      if (!read.key) read.text = line;
      std::lock_guard<std::mutex> lock(queue->mutex);
      queue->keys.push_back(std::move(read));
    }
  }).detach();
}

std::optional<KeyLine> StdinKeys::Next() {
  std::lock_guard<std::mutex> lock(queue_->mutex);
  if (queue_->keys.empty()) return std::nullopt;
  KeyLine line = std::move(queue_->keys.front());
  queue_->keys.pop_front();
  return line;
}

}  // namespace vantoris::preview
