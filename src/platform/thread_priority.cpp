#include "platform/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace vantoris {

bool RaiseThreadPriority() {
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_RR);
  if (param.sched_priority >= 0 && pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) return true;
  // On Linux a nice value belongs to each thread, and 0 names the calling one.
  return setpriority(PRIO_PROCESS, 0, -10) == 0;
}

}  // namespace vantoris
