/*
 * Adds up the run counts that the kernel keeps per thread; the difference of two calls gives the
 * wake-ups between them.
 */
#include "tests/guest/GuestLine.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>

long long OtherThreadsRuns() {
  const std::string self = std::to_string(::syscall(SYS_gettid));
  long long runs = 0;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] == '.' || self == task->d_name) continue;
    std::ifstream stat(std::string("/proc/self/task/") + task->d_name + "/schedstat");
    unsigned long long cpuNs = 0;
    unsigned long long waitedNs = 0;
    unsigned long long count = 0;
    // A thread that ended after readdir listed it yields no figures and adds nothing.
    if (stat >> cpuNs >> waitedNs >> count) runs += static_cast<long long>(count);
  }
  ::closedir(tasks);
  return runs;
}
