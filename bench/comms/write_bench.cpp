// WriteStr(..., false) on a line whose receiver reads nothing, and what unwaited writes cost.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <malloc.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "comms/ComPort.h"
#include "tests/support/DeviceMap.h"
#include "tests/support/TestPty.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two bytes of 8N1 at 1200 baud: 20 bit times.
constexpr double kTwoBytesAt1200Seconds = 20.0 / 1200.0;

// Writes until the kernel takes no more, then queues more than the kernel could still find
// room for as its buffers settle, so that the line stays full for the whole measurement.
void FillLine(comms::TComPort& port) {
  const std::string block(256, 'x');
  while (port.WriteStr(block, false) != -1) {
  }
  for (int i = 0; i < 512; ++i) port.WriteStr(block, false);
}

int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

size_t HeapInUse() {
  return ::mallinfo2().uordblks;
}

// The median over the repetitions is the figure that counts, against the 16.7 ms that two
// bytes take on the wire; the longest single call shows whether any call blocked.
void BM_WriteStrOnAFullLine(benchmark::State& state) {
  TTestPty line;
  TDeviceMap devices;
  devices.Map(comms::COM1, line.Path());
  comms::TComPort port;
  devices.Attach(port);
  port.SetBaudRate(comms::br1200);
  port.Open();
  FillLine(port);
  double longest = 0;
  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const int32_t result = port.WriteStr("F7", false);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(took);
    longest = std::max(longest, took);
    total += took;
    if (result != -1) state.SkipWithError("the line was not full");
  }
  state.counters["longest_call_us"] = longest * 1e6;
  state.counters["share_of_two_bytes_at_1200"] =
      total / static_cast<double>(state.iterations()) / kTwoBytesAt1200Seconds;
  port.Close();
}
BENCHMARK(BM_WriteStrOnAFullLine)
    ->UseManualTime()
    ->Iterations(10000)
    ->Repetitions(9)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMicrosecond);

// 100,000 unwaited writes: heap bytes and descriptors each record holds until Close. Arg 0:
// the receiver reads everything (each write finishes at once); arg 1: it reads nothing (the
// writes wait in the device).
void BM_UnwaitedWriteRecords(benchmark::State& state) {
  constexpr int kWrites = 100000;
  const bool stalled = state.range(0) == 1;
  for (auto _ : state) {
    TTestPty line;
    TDeviceMap devices;
    devices.Map(comms::COM1, line.Path());
    std::atomic<bool> reading{!stalled};
    std::thread reader([&] {
      char sink[4096];
      while (reading) {
        pollfd fd{line.Master(), POLLIN, 0};
        if (::poll(&fd, 1, 10) > 0)
          while (::read(line.Master(), sink, sizeof sink) > 0) {
          }
      }
    });
    comms::TComPort port;
    devices.Attach(port);
    port.SetBaudRate(comms::br1200);
    port.Open();
    if (stalled) FillLine(port);
    const size_t heapBefore = HeapInUse();
    const int fdsBefore = OpenDescriptors();
    for (int i = 0; i < kWrites; ++i) port.WriteStr("F7", false);
    state.counters["bytes_per_record"] = static_cast<double>(HeapInUse() - heapBefore) / kWrites;
    state.counters["descriptors_per_record"] =
        static_cast<double>(OpenDescriptors() - fdsBefore) / kWrites;
    port.Close();
    reading = false;
    reader.join();
  }
}
BENCHMARK(BM_UnwaitedWriteRecords)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
