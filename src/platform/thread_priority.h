// Raises the calling thread's scheduling priority as far as the system allows: real-time
// round-robin first, then a lower nice value. Refusal is normal for an ordinary user and is ignored.
#pragma once

namespace vantoris {

// True when either raise was granted.
bool RaiseThreadPriority();

}  // namespace vantoris
