#pragma once

// The real panel as a process of its own, for the benchmarks that play its receiver: started
// on Qt's offscreen platform with COM1 on a pseudo-terminal, and what it costs, CPU from the
// kernel's per-thread scheduler statistics (nanoseconds) and memory from its status.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestPty.h"
#include "tests/support/posix/TempConfigHome.h"

using BenchClock = std::chrono::steady_clock;

struct TTaskTimes {
  uint64_t cpuNs = 0;
  uint64_t runs = 0;   // times the thread was put on a CPU, preemptions included
  uint64_t wakes = 0;  // times it slept and was woken: its voluntary context switches
};

// Every thread of a process, by thread id.
std::map<int, TTaskTimes> TaskTimes(pid_t pid);

struct TCost {
  double cpuMs = 0;
  double mainCpuMs = 0;
  uint64_t runs = 0;
  uint64_t mainRuns = 0;
  std::vector<uint64_t> wakes;  // of each thread that woke, the main thread first
};

// What the process spent between two readings; threads that came or went count from zero.
TCost Between(pid_t pid, const std::map<int, TTaskTimes>& before,
              const std::map<int, TTaskTimes>& after);

// Waits until the process has settled: 300 ms in which it spends under half a millisecond.
void Settle(pid_t pid);

struct TMemory {
  uint64_t rssKb = 0;   // resident now
  uint64_t peakKb = 0;  // the most it was resident so far
};

TMemory MemoryOf(pid_t pid);

// Calls `action` every `period` until `end`, on the calling thread.
void Every(std::chrono::milliseconds period, BenchClock::time_point end,
           const std::function<void()>& action);

// Plays a receiver that sends what `next` gives every 10 ms until `end`, on the receiver's end
// of a line; answers the bytes the line took.
size_t SendEvery10ms(int master, const std::function<std::string()>& next,
                     BenchClock::time_point end);
constexpr size_t kFloodChunk = 10000;  // every 10 ms: 1 MB/s

// Ends a child process: SIGTERM, as a session's end stops the panel, and SIGKILL when it has
// not ended 10 s later.
void Stop(pid_t child);

// The panel (or another program that acts as one) started with COM1 mapped to `line` through
// [Ports] in a temporary configuration home, `moreSettings` after it; stopped when this ends.
// COM1 names `device` instead when one is given: a link that leads to the line.
class TPanelProcess {
 public:
  TPanelProcess(const std::string& program, const std::vector<std::string>& arguments,
                const TTestPty& line, const std::string& moreSettings = "",
                const std::string& device = "");
  ~TPanelProcess();
  TPanelProcess(const TPanelProcess&) = delete;
  TPanelProcess& operator=(const TPanelProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Whether it opened its port (the line runs at the panel's 1200 baud) within 20 s.
  bool Opened() const { return opened_; }
  // Whether the process still runs.
  bool Alive() const;
  // Stops it and answers what it wrote on its standard output.
  std::string Finish();

 private:
  TTempConfigHome config_;
  pid_t pid_ = -1;
  int output_ = -1;  // the reading end of its standard output
  bool opened_ = false;
};
