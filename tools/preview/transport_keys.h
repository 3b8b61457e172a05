// The preview's transport keys, from the window (SDL key presses with their modifiers) or, one name
// a line, from standard input (--keys).
//
//   space          pause / resume            home       to the start
//   left, right    one row back / forward    [  ]       loop start / loop end here
//   shift+left/right  one pattern            \          clear the loop
//   ctrl+left/right   one second             tab        the information panel
//   escape         quit
#pragma once

#include <atomic>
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

// Whether the key moves the transport to another place (the row, pattern, second and home keys).
bool IsSeekKey(TransportKey key);

// One line of --keys input: a transport key, or a workbench command (workbench_commands.h) as
// written.
struct KeyLine {
  std::optional<TransportKey> key;
  std::string text;
};

// Reads key names and workbench commands from standard input on its own thread, in order. Lines
// that are neither are reported on stderr and skipped: the first ten, then they are counted and the
// count told once at the end. A line longer than a few hundred bytes is skipped without being kept
// or shown. Escape goes ahead of every line still queued. The end of input leaves the preview
// running.
class StdinKeys {
 public:
  StdinKeys();
  ~StdinKeys();  // tells the count of unshown faults, if not told yet
  // The next line; with `seeksOnly`, only when it is a seek key (so that a run of seeks can be
  // merged).
  std::optional<KeyLine> Next(bool seeksOnly = false);
  // Whether escape has been read (it also ends the process within a second should the drawing
  // thread be held by a load that does not look).
  bool QuitRequested() const { return queue_->quit.load(); }
  size_t Queued();

 private:
  struct Queue {
    std::mutex mutex;
    std::deque<KeyLine> keys;
    std::atomic<bool> quit{false};
    std::atomic<int> badLines{0};  // lines that named no key
    std::atomic<bool> summarised{false};
    void Bad(const std::string& why);
    void Summary();
  };
  // Shared with the reading thread, which may outlive this object: it blocks in a read of standard
  // input that nothing interrupts, and ends with the input or the process.
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

}  // namespace vantoris::preview
