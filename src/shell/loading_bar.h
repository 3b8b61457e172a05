// The loading bar: a one-unit-high white line at y = 510 of the 800 x 600 space, growing from the
// left edge with the fraction of the production loaded. Each call first gives one waiting window
// event its turn; when it took one it draws nothing, so events never pile up during loading.
#pragma once

#include <functional>

#include "platform/window_events.h"
#include "shell/shell_state.h"

namespace vantoris {

// How the loader reports its progress: a fraction in [0, 1).
using LoadingProgress = std::function<void(float fraction)>;

// True when it drew the bar, which the caller then shows by swapping the window's buffers.
bool DrawLoadingProgress(ShellState& state, EventSource& events, float fraction);

}  // namespace vantoris
