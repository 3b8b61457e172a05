/*
 * Translates key names and SDL key events into the same transport keys, and reads names and
 * workbench commands from standard input. A detached thread splits the input into lines and queues
 * the valid ones; the drawing side takes them in order with Next. Quitting goes round the queue
 * through a flag, so neither waiting lines nor a long load can hold it up.
 */
#include "preview/transport_keys.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "preview/workbench_commands.h"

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

// Case and white space do not matter: "Control + Left" becomes "control+left" and then
// "ctrl+left", which is in the table.
std::optional<TransportKey> KeyFromName(const std::string& name) {
  std::string lower;
  // The casts matter, since isspace and tolower are undefined for negative values, which a plain
  // char can hold.
  for (char c : name)
    if (!std::isspace(static_cast<unsigned char>(c))) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("control+", 0) == 0) lower = "ctrl+" + lower.substr(8);
  for (const NamedKey& named : kNames)
    if (lower == named.name) return named.key;
  return std::nullopt;
}

// Ctrl wins when both modifiers are held, so Ctrl+Shift+Left goes back a second. Keys other than
// the two arrows ignore modifiers.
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

namespace {

constexpr size_t kMaxKeyLine = 256;  // longer lines are no key name: skipped, neither kept nor echoed
constexpr int kBadLinesShown = 10;   // then they are only counted
constexpr int kQuitGraceMs = 700;    // after escape, for the drawing thread to end the preview itself

bool IsQuit(TransportKey key) { return key == TransportKey::kQuit; }

}  // namespace

StdinKeys::StdinKeys() {
  // Detached because a blocking getchar cannot be called off, so joining could hang. The thread
  // works through its own copy of queue_ and uses nothing else of this object.
  std::thread([queue = queue_] {
    std::string line;
    bool tooLong = false;
    auto finishLine = [&] {
      // The length flag is tested first, since `line` then holds only the tail of what was typed.
      // Blank lines are passed over, and a key name is tried before a command.
      if (tooLong) {
        queue->Bad("a line of more than " + std::to_string(kMaxKeyLine) + " bytes is not a key name");
      } else if (line.find_first_not_of(" \t\r") != std::string::npos) {
        const std::optional<TransportKey> key = KeyFromName(line);
        std::string why;
        if (!key && !ParseWorkbenchCommand(line, &why)) {
          queue->Bad(why);
        } else if (!key) {
          std::lock_guard<std::mutex> lock(queue->mutex);
          // A command travels as its text with no key, which is how the receiver tells the two
          // apart.
          queue->keys.push_back({std::nullopt, line});
        } else if (IsQuit(*key)) {
          queue->quit.store(true);  // ahead of whatever is queued
          // The drawing thread quits within a frame; should a load hold it (building meshes does
          // not look for keys), the process ends here.
          std::this_thread::sleep_for(std::chrono::milliseconds(kQuitGraceMs));
          // _Exit does not flush stdio's buffers, so output still waiting in stdout would be lost.
          std::fflush(stdout);
          std::_Exit(0);
        } else {
          std::lock_guard<std::mutex> lock(queue->mutex);
          queue->keys.push_back({key, {}});
        }
      }
      line.clear();
      tooLong = false;
    };
    // An int, so that EOF stays distinct from a byte of value 255.
    for (int c; (c = std::getchar()) != EOF;) {
      if (c == '\n') {
        finishLine();
      } else if (line.size() < kMaxKeyLine) {
        line += static_cast<char>(c);
      } else {
        // Set by byte 257 and kept until the newline, even though `line` starts filling again.
        tooLong = true;
        line.clear();
      }
    }
    // Input may end without a newline; the last line counts all the same.
    if (!line.empty() || tooLong) finishLine();
    queue->Summary();
  }).detach();
}

StdinKeys::~StdinKeys() { queue_->Summary(); }

void StdinKeys::Queue::Bad(const std::string& why) {
  // fetch_add returns the count before this line, so the values 0 to 9 print and the eleventh bad
  // line is the first kept quiet.
  if (badLines.fetch_add(1) < kBadLinesShown) std::fprintf(stderr, "vantoris-tool preview: --keys: %s\n", why.c_str());
}

void StdinKeys::Queue::Summary() {
  const int bad = badLines.load();
  // Both the reader's end and the destructor come here, and the exchange lets one of them print.
  // The count is tested first, so a call with too few bad lines does not use up the flag. With 13
  // bad lines it reports 3.
  if (bad <= kBadLinesShown || summarised.exchange(true)) return;
  std::fprintf(stderr, "vantoris-tool preview: --keys: %d more lines that name no key not shown\n", bad - kBadLinesShown);
}

std::optional<KeyLine> StdinKeys::Next(bool seeksOnly) {
  if (queue_->quit.load()) return KeyLine{TransportKey::kQuit, {}};
  std::lock_guard<std::mutex> lock(queue_->mutex);
  if (queue_->keys.empty()) return std::nullopt;
  const std::optional<TransportKey> front = queue_->keys.front().key;
  // A front line that is no seek stays queued and holds back the seeks behind it, so lines take
  // effect in the order typed.
  if (seeksOnly && !(front && IsSeekKey(*front))) return std::nullopt;
  KeyLine line = std::move(queue_->keys.front());
  queue_->keys.pop_front();
  return line;
}

// A quit is not counted, as it sets the flag and never enters the queue.
size_t StdinKeys::Queued() {
  std::lock_guard<std::mutex> lock(queue_->mutex);
  return queue_->keys.size();
}

bool IsSeekKey(TransportKey key) {
  switch (key) {
    case TransportKey::kRowBack:
    case TransportKey::kRowForward:
    case TransportKey::kPatternBack:
    case TransportKey::kPatternForward:
    case TransportKey::kSecondBack:
    case TransportKey::kSecondForward:
    case TransportKey::kHome: return true;
    default: return false;
  }
}

}  // namespace vantoris::preview
