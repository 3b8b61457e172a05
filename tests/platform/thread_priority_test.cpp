/*
 * Compares a thread's scheduling policy and nice value before and after a worker raises its own
 * priority. Raising may be refused, so the test accepts either result and checks the worker
 * accordingly.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

#include "platform/thread_priority.h"

namespace vantoris {
namespace {

struct Scheduling {
  int policy = -1;
  int nice = 0;
};

Scheduling CurrentThreadScheduling() {
  Scheduling scheduling;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &scheduling.policy, &param);
  // On Linux the nice value belongs to each thread, so the kernel's thread id is passed; the
  // process id would read the main thread's value from the worker too.
  scheduling.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  return scheduling;
}

// Granted or refused, only the calling thread changes: the main thread keeps its scheduling.
TEST(ThreadPriorityTest, RaisesOnlyTheCallingThread) {
  const Scheduling before = CurrentThreadScheduling();
  bool raised = false;
  Scheduling worker;
  std::thread thread([&] {
    raised = RaiseThreadPriority();
    worker = CurrentThreadScheduling();
  });
  thread.join();
  if (raised) {
    EXPECT_TRUE(worker.policy == SCHED_RR || worker.nice < before.nice);
  } else {
    EXPECT_EQ(worker.policy, before.policy);
  }
  const Scheduling after = CurrentThreadScheduling();
  EXPECT_EQ(after.policy, before.policy);
  EXPECT_EQ(after.nice, before.nice);
}

}  // namespace
}  // namespace vantoris
