// WriteStr(..., false) on the Win32 device, and what unwaited writes cost, on the receiver
// simulator's line under wine (see CMakeLists.txt). Prints its figures.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "HeapCount.h"
#include "comms/ComPort.h"
#include "tests/support/DeviceMap.h"
#include "tests/support/win32/ReceiverLine.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two bytes of 8N1 at 1200 baud: 20 bit times.
constexpr double kTwoBytesAt1200Seconds = 20.0 / 1200.0;

DWORD Handles() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return count;
}

// The line stays full: the receiver reads nothing, and one write larger than the terminal's
// buffers keeps every later one waiting behind it.
void FillLine(comms::TComPort& port) {
  // 64 * 1024 commands of two bytes make 131072 bytes, handed over as one unwaited write, so the
  // call returns although nobody reads.
  std::string filler;
  for (int i = 0; i < 64 * 1024; ++i) filler += "F0";
  port.WriteStr(filler, false);
}

// Members are destroyed in reverse order, so the port goes before the device map attached to it.
// The map must be attached before Open, which looks up COM1.
struct TOpenPort {
  explicit TOpenPort(const TReceiverLine& line) {
    devices.Map(comms::COM1, line.Port());
    devices.Attach(port);
    port.SetBaudRate(comms::br1200);
    port.SetEvents(0);
    port.Open();
  }
  TDeviceMap devices;
  comms::TComPort port;
};

// Each run pauses the receiver before opening a fresh port and fills the line before timing
// starts, so the filler's own cost stays out of the figures. Each run yields one mean, while the
// longest call is kept across all 90000.
void CallTime(const TReceiverLine& line) {
  constexpr int kRuns = 9;
  constexpr int kCalls = 10000;
  std::vector<double> means;
  double longest = 0;
  for (int run = 0; run < kRuns; ++run) {
    line.Pause();
    TOpenPort open(line);
    FillLine(open.port);
    double total = 0;
    for (int i = 0; i < kCalls; ++i) {
      const auto start = Clock::now();
      open.port.WriteStr("F7", false);
      const double took = std::chrono::duration<double>(Clock::now() - start).count();
      total += took;
      longest = std::max(longest, took);
    }
    means.push_back(total / kCalls);
    open.port.Close();
    line.Resume();
  }
  std::sort(means.begin(), means.end());
  // With nine sorted means this is index 4, the middle one, so a single disturbed run can't shift
  // the result.
  const double median = means[means.size() / 2];
  std::printf("WriteStr(\"F7\", false) on a full line, median of %d runs of %d calls:\n", kRuns,
              kCalls);
  // The goal of 0.01 is a share of the 16.7 ms wire time, about 167 us a call.
  std::printf("  %.2f us a call, %.5f of the wire time of two bytes at 1200 baud (goal: 0.01)\n",
              median * 1e6, median / kTwoBytesAt1200Seconds);
  std::printf("  longest single call %.1f us\n", longest * 1e6);
}

void RecordCost(const TReceiverLine& line, bool stalled) {
  constexpr int kWrites = 100000;
  if (stalled) line.Pause();
  TOpenPort open(line);
  if (stalled) FillLine(open.port);
  // Taken after FillLine, so the filler isn't charged to the records.
  const size_t bytesBefore = HeapInUse();
  const DWORD handlesBefore = Handles();
  for (int i = 0; i < kWrites; ++i) open.port.WriteStr("F7", false);
  // Read while the port is still open, so whatever it holds until Close is counted.
  const double bytes = static_cast<double>(HeapInUse() - bytesBefore) / kWrites;
  // Converting to double before subtracting lets a fall in the handle count show as a negative
  // figure instead of wrapping round.
  const double handles = (static_cast<double>(Handles()) - handlesBefore) / kWrites;
  std::printf("%d unwaited writes, %s: %.1f bytes and %.5f handles a record\n", kWrites,
              stalled ? "all waiting in the device" : "the receiver reading them", bytes, handles);
  if (stalled) line.Resume();
  open.port.Close();
}

}  // namespace

int main() {
  const std::optional<TReceiverLine> line = TReceiverLine::FromEnvironment();
  if (!line) {
    std::fprintf(stderr, "no receiver line: run this under scripts/lib/wine-line\n");
    return 2;
  }
  CallTime(*line);
  RecordCost(*line, false);
  RecordCost(*line, true);
  return 0;
}
