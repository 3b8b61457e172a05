// The window's events as the show sees them, and the source the main loop and the loading bar pump
// one event at a time. The SDL source reads the real window; tests script their own.
#pragma once

#include <cstddef>
#include <deque>

namespace vantoris {

enum class WindowEventType {
  kKeyDown,  // a key went down; `virtualKey` holds its Windows virtual-key code (0 when unknown)
  kClose,    // the window's close button, or a request from the system to quit
  kOther,    // anything else: it still counts as a message taken from the queue
};

struct WindowEvent {
  WindowEventType type = WindowEventType::kOther;
  int virtualKey = 0;
};

class EventSource {
 public:
  virtual ~EventSource() = default;
  // Takes one waiting event; false when the queue is empty.
  virtual bool Poll(WindowEvent& event) = 0;
};

// A source that hands out a fixed list of events, then reports an empty queue.
class ScriptedEventSource : public EventSource {
 public:
  void Push(WindowEvent event) { queue_.push_back(event); }
  void PushKeyDown(int virtualKey) { Push({WindowEventType::kKeyDown, virtualKey}); }
  bool Poll(WindowEvent& event) override {
    if (queue_.empty()) return false;
    event = queue_.front();
    queue_.pop_front();
    return true;
  }
  size_t pending() const { return queue_.size(); }

 private:
  std::deque<WindowEvent> queue_;
};

}  // namespace vantoris
