// What received bytes cost the real panel: the program runs on Qt's offscreen platform with
// its port on a pseudo-terminal, and its CPU time (all threads, from the kernel's per-thread
// scheduler statistics, in nanoseconds) is set against the floor measured in the same run:
// one process whose one thread waits in poll() and reads each byte, fed the same way.
//
//   comms_panel_bench [program]     the program defaults to the panel built with this bench
//
// With --listening-panel PATH it is itself the panel of the OnRxChar case: a Qt event loop
// serving the port's requests, with OnRxChar assigned.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "bench/comms/PanelProcess.h"
#include "comms/ComPort.h"
#include "tests/support/DeviceMap.h"
#include "tests/support/TestPty.h"
#include "ui/MainThreadRequests.h"

namespace {

constexpr auto kRunFor = std::chrono::seconds(10);

enum class TFeed { OneByteEvery10ms, Quiet, Vanished, Flood };

// Plays the receiver for kRunFor. Answers the bytes the line took.
size_t Feed(TFeed feed, TTestPty& line) {
  if (feed == TFeed::Vanished) line.CloseMaster();
  if (feed == TFeed::Quiet || feed == TFeed::Vanished) {
    std::this_thread::sleep_for(kRunFor);
    return 0;
  }
  const std::string chunk(feed == TFeed::Flood ? kFloodChunk : 1, 'x');
  return SendEvery10ms(
      line.Master(), [&] { return chunk; }, BenchClock::now() + kRunFor);
}

// The floor: one thread that waits in poll() on the line and reads each byte.
[[noreturn]] void ReadEachByte(int line) {
  termios raw{};
  ::tcgetattr(line, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(line, TCSANOW, &raw);
  for (;;) {
    pollfd ready{line, POLLIN, 0};
    if (::poll(&ready, 1, -1) <= 0) continue;
    char bytes[4096];
    if (::read(line, bytes, sizeof bytes) <= 0) ::_exit(0);
  }
}

struct TRun {
  TCost cost;
  size_t sent = 0;
};

TRun Measure(TFeed feed, pid_t process, TTestPty& line) {
  Settle(process);
  const auto before = TaskTimes(process);
  TRun run;
  run.sent = Feed(feed, line);
  run.cost = Between(process, before, TaskTimes(process));
  return run;
}

TRun MeasureFloor(TFeed feed) {
  TTestPty line;
  const pid_t reader = ::fork();
  if (reader == 0) ReadEachByte(line.Slave());
  const TRun run = Measure(feed, reader, line);
  Stop(reader);
  return run;
}

// Runs the panel (the program, or this bench as the listening panel) on a line and measures it.
TRun MeasurePanel(TFeed feed, const std::string& program, bool listening) {
  TTestPty line;
  const TPanelProcess panel(listening ? "/proc/self/exe" : program,
                            listening ? "--listening-panel=" + line.Path() : "", line);
  if (!panel.Opened()) {
    std::fprintf(stderr, "the panel did not open its port\n");
    return {};
  }
  return Measure(feed, panel.Pid(), line);
}

int ListeningPanel(int argc, char** argv, const std::string& path) {
  QCoreApplication application(argc, argv);
  ui::ServeMainThreadRequests();
  comms::TComPort port;
  TDeviceMap devices;
  devices.Map(comms::COM1, path);
  devices.Attach(port);
  port.SetBaudRate(comms::br1200);
  uint64_t received = 0;
  port.OnRxChar = [&](comms::TComPort*, int32_t inQue) {
    received += static_cast<uint64_t>(inQue);
    port.PurgeIn();
  };
  port.Open();
  ::signal(SIGTERM, [](int) { ::_exit(0); });
  return application.exec();
}

void Print(const char* name, const TRun& run, double floorMs) {
  std::printf("%-44s %9.2f ms CPU  %6.1fx floor  %7llu runs  main thread %8.2f ms %6llu runs", name,
              run.cost.cpuMs, floorMs > 0 ? run.cost.cpuMs / floorMs : 0.0,
              static_cast<unsigned long long>(run.cost.runs), run.cost.mainCpuMs,
              static_cast<unsigned long long>(run.cost.mainRuns));
  if (run.sent >= kFloodChunk) {
    std::printf("  %.2f ms CPU per MB", run.cost.cpuMs / (static_cast<double>(run.sent) / 1e6));
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string listening = "--listening-panel=";
  if (argc > 1 && std::string(argv[1]).starts_with(listening)) {
    return ListeningPanel(argc, argv, std::string(argv[1]).substr(listening.size()));
  }
  const std::string program = argc > 1 ? argv[1] : ORVENTO_PROGRAM;
  std::printf(
      "CPU over %lld s, all threads (goal: a byte every 10 ms with no handler costs at "
      "most 1.5x the floor)\n",
      static_cast<long long>(kRunFor.count()));
  const TRun floor = MeasureFloor(TFeed::OneByteEvery10ms);
  Print("floor: one thread reading a byte every 10 ms", floor, floor.cost.cpuMs);
  Print("panel, a byte every 10 ms, no handler",
        MeasurePanel(TFeed::OneByteEvery10ms, program, false), floor.cost.cpuMs);
  Print("panel with OnRxChar, a byte every 10 ms",
        MeasurePanel(TFeed::OneByteEvery10ms, program, true), floor.cost.cpuMs);
  Print("panel, quiet line", MeasurePanel(TFeed::Quiet, program, false), floor.cost.cpuMs);
  Print("panel, receiver vanished", MeasurePanel(TFeed::Vanished, program, false),
        floor.cost.cpuMs);
  const TRun floodFloor = MeasureFloor(TFeed::Flood);
  Print("floor: one thread reading 1 MB/s", floodFloor, floodFloor.cost.cpuMs);
  Print("panel, 1 MB/s, no handler", MeasurePanel(TFeed::Flood, program, false),
        floodFloor.cost.cpuMs);
  Print("panel with OnRxChar, 1 MB/s", MeasurePanel(TFeed::Flood, program, true),
        floodFloor.cost.cpuMs);
  return 0;
}
