// Idle cost of an open port: the CPU time a panel-like process spends over ten seconds with
// the port open (all ten events selected, no handler, a main thread serving requests as an
// event loop does), against a process that only sleeps. Each case runs in a child process
// so that its CPU time is its own; the parent plays the receiver.
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "comms/ComPort.h"
#include "platform/Thread.h"
#include "tests/support/DeviceMap.h"
#include "tests/support/TestPty.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kOpenFor = std::chrono::seconds(10);

enum class TCase {
  Baseline,
  WakeUpFloor,
  ReadEachByte,
  QuietLine,
  ByteEvery10ms,
  VanishedReceiver
};

// What this machine charges for waking threads a hundred times a second: two threads that
// hand a byte back and forth every 10 ms, the least any per-byte report could cost.
void TradeBytes() {
  int there[2];
  int back[2];
  if (::pipe(there) != 0 || ::pipe(back) != 0) return;
  std::thread partner([&] {
    char byte = 0;
    while (::read(there[0], &byte, 1) == 1 && byte != 0) {
      [[maybe_unused]] const ssize_t ignored = ::write(back[1], &byte, 1);
    }
  });
  auto next = Clock::now();
  const auto end = next + kOpenFor;
  char byte = 'x';
  while (next < end) {
    next += std::chrono::milliseconds(10);
    std::this_thread::sleep_until(next);
    [[maybe_unused]] const ssize_t sent = ::write(there[1], &byte, 1);
    [[maybe_unused]] const ssize_t got = ::read(back[0], &byte, 1);
  }
  byte = 0;
  [[maybe_unused]] const ssize_t ignored = ::write(there[1], &byte, 1);
  partner.join();
}

// The least any design that notices each arriving byte could cost: one thread that wakes for
// every byte on the line and reads it, with no second thread and no report.
void ReadEachByte(int line) {
  termios raw{};
  ::tcgetattr(line, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(line, TCSANOW, &raw);
  const auto end = Clock::now() + kOpenFor;
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    pollfd ready{line, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
    if (::poll(&ready, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    char bytes[64];
    [[maybe_unused]] const ssize_t got = ::read(line, bytes, sizeof bytes);
  }
}

// The panel's side: open the port, serve requests like an event loop until the time is up.
void RunPanel(TCase which, const TTestPty& line, int readyPipe) {
  if (which == TCase::ReadEachByte) {
    [[maybe_unused]] const ssize_t ignored = ::write(readyPipe, "r", 1);
    ReadEachByte(line.Slave());
    return;
  }
  if (which == TCase::Baseline || which == TCase::WakeUpFloor) {
    [[maybe_unused]] const ssize_t ignored = ::write(readyPipe, "r", 1);
    if (which == TCase::Baseline) std::this_thread::sleep_for(kOpenFor);
    if (which == TCase::WakeUpFloor) TradeBytes();
    return;
  }
  std::mutex lock;
  std::condition_variable woken;
  bool pending = false;
  platform::SetSynchronizeWakeup([&] {
    {
      std::lock_guard guard(lock);
      pending = true;
    }
    woken.notify_one();
  });
  comms::TComPort port;
  TDeviceMap devices;
  devices.Map(comms::COM1, line.Path());
  devices.Attach(port);
  port.SetBaudRate(comms::br1200);
  port.Open();
  [[maybe_unused]] const ssize_t ignored = ::write(readyPipe, "r", 1);
  const auto end = Clock::now() + kOpenFor;
  while (Clock::now() < end) {
    {
      std::unique_lock guard(lock);
      woken.wait_until(guard, end, [&] { return pending; });
      pending = false;
    }
    platform::CheckSynchronize();
  }
  port.Close();
  platform::SetSynchronizeWakeup({});
}

// The receiver's side while the panel runs.
void PlayReceiver(TCase which, TTestPty& line) {
  if (which == TCase::VanishedReceiver) line.CloseMaster();
  if (which != TCase::ByteEvery10ms && which != TCase::ReadEachByte) return;
  auto next = Clock::now();
  const auto end = next + kOpenFor;
  while (next < end) {
    [[maybe_unused]] const ssize_t ignored = ::write(line.Master(), "x", 1);
    next += std::chrono::milliseconds(10);
    std::this_thread::sleep_until(next);
  }
}

double CpuMilliseconds(const rusage& usage) {
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double Measure(TCase which) {
  TTestPty line;
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t panel = ::fork();
  if (panel == 0) {
    ::close(ready[0]);
    RunPanel(which, line, ready[1]);
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  [[maybe_unused]] const ssize_t ignored = ::read(ready[0], &byte, 1);
  ::close(ready[0]);
  PlayReceiver(which, line);
  int status = 0;
  rusage usage{};
  ::wait4(panel, &status, 0, &usage);
  return CpuMilliseconds(usage);
}

}  // namespace

int main() {
  const struct {
    TCase which;
    const char* name;
  } cases[] = {{TCase::Baseline, "sleeping process (baseline)"},
               {TCase::WakeUpFloor, "two threads trading a byte every 10 ms (floor)"},
               {TCase::ReadEachByte, "one thread reading a byte every 10 ms (floor)"},
               {TCase::QuietLine, "port open, quiet line"},
               {TCase::ByteEvery10ms, "port open, a byte every 10 ms nobody reads"},
               {TCase::VanishedReceiver, "port open, receiver vanished"}};
  std::printf("CPU time over %lld s (goal: at most 10 ms above the baseline)\n",
              static_cast<long long>(kOpenFor.count()));
  double baseline = 0;
  for (const auto& c : cases) {
    const double cpu = Measure(c.which);
    if (c.which == TCase::Baseline) baseline = cpu;
    std::printf("%-48s %8.2f ms CPU  (%+.2f ms)\n", c.name, cpu, cpu - baseline);
    std::fflush(stdout);
  }
  return 0;
}
