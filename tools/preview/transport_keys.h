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

// One line of --keys input: a transport key, or the line itself when it names none (a workbench
// command, or a mistake for the preview to report).
struct KeyLine {
  std::optional<TransportKey> key;
  std::string text;
};

// Reads key names from standard input on its own thread, in order; blank lines are skipped. The
// end of input leaves the preview running.
class StdinKeys {
 public:
  StdinKeys();
  std::optional<KeyLine> Next();

 private:
  struct Queue {
    std::mutex mutex;
    std::deque<KeyLine> keys;
  };
  // Shared with the reading thread, which may outlive this object: it blocks in a read of standard
  // input that nothing interrupts, and ends with the input or the process.
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

}  // namespace vantoris::preview
