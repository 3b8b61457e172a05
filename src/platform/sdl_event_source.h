// The real window's events through SDL_PollEvent, one per call.
#pragma once

#include "platform/window_events.h"

namespace vantoris {

class SdlEventSource : public EventSource {
 public:
  bool Poll(WindowEvent& event) override;
};

}  // namespace vantoris
