// On Windows the mixing thread runs at time-critical priority, which an ordinary user may set.
#include "platform/win32_api.h"

#include "platform/thread_priority.h"

namespace vantoris {

bool RaiseThreadPriority() { return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != 0; }

}  // namespace vantoris
