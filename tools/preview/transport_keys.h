// The preview's transport keys, from the window (SDL key presses with their modifiers) or, one name
// a line, from standard input (--keys).
//
//   space          pause / resume            home       to the start
//   left, right    one row back / forward    [  ]       loop start / loop end here
//   shift+left/right  one pattern            \          clear the loop
//   ctrl+left/right   one second             tab        the information panel
//   escape         quit
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vantoris::preview {

enum class TransportKey {
  kPause,
  kRowBack,
  kRowForward,
  kPatternBack,
  kPatternForward,
  kSecondBack,
  kSecondForward,
  kHome,
  kLoopStart,
  kLoopEnd,
  kLoopClear,
  kPanel,
  kQuit,
};

// A key name as --keys takes it ("space", "shift+right", "[" or "bracketleft", ...; any case).
std::optional<TransportKey> KeyFromName(const std::string& name);
// The key an SDL keycode with SDL modifier bits stands for.
std::optional<TransportKey> KeyFromSdl(int sdlKeycode, unsigned sdlModifiers);

// Reads key names from standard input on its own thread; lines that name no key are reported on
// stderr and skipped. The end of input leaves the preview running.
class StdinKeys {
 public:
  StdinKeys();
  std::optional<TransportKey> Next();

 private:
  struct Queue {
    std::mutex mutex;
    std::deque<TransportKey> keys;
  };
  // Shared with the reading thread, which may outlive this object: it blocks in a read of standard
  // input that nothing interrupts, and ends with the input or the process.
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

}  // namespace vantoris::preview
