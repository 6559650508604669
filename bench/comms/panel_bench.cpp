// What received bytes cost the real panel: the program runs on Qt's offscreen platform with
// its port on a pseudo-terminal, and its CPU time (all threads, from the kernel's per-thread
// scheduler statistics, in nanoseconds) is set against the floor measured beside it: one
// process whose one thread waits in poll() and reads each byte, fed the same way at the same
// time.
//
//   comms_panel_bench [program]     the program defaults to the panel built with this bench
//
// With --listening-panel=PATH it is itself the panel of the OnRxChar case: a Qt event loop
// serving the port's requests, with OnRxChar assigned. With --stall-timer as well, a timer
// every 10 ms on its main thread records how late it runs, and every hundredth tick is a click
// that writes a command and records how long after its due time the write was done. SIGUSR1
// starts its figures afresh; on SIGTERM it prints its dispatches and those figures and ends.
//
// Wake-ups are printed for each thread that woke, the main thread first, then the others in
// the order they were started (for the listening panel: the device's I/O thread, then the
// port's event thread).
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/comms/PanelProcess.h"
#include "comms/ComPort.h"
#include "core/MainThreadRequests.h"
#include "tests/support/DeviceMap.h"
#include "tests/support/TestPty.h"
#include "ui/ExceptionReport.h"

namespace {

using std::chrono::milliseconds;
constexpr auto kRunFor = std::chrono::seconds(10);
constexpr auto kTick = milliseconds(10);  // the listening panel's stall timer
constexpr int kTicksPerClick = 100;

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

// The floor's one thread: it waits in poll() on the line and reads each byte.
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

// What the listening panel reports of itself.
struct TPanelReport {
  uint64_t dispatches = 0;
  double worstStallMs = -1;  // how much later than due its timer ran, at worst; -1: no timer
  double worstClickMs = -1;  // from a click's due time to its write being done, at worst
};

struct TRun {
  TCost cost;
  size_t sent = 0;
  TPanelReport panel;
  double floorCpuMs = 0;  // the floor's CPU over the same time, fed the same way; 0: no floor
};

// Measures process while line is fed; atStart runs once it has settled, as the measured time
// starts. A fed line has the floor beside it: one process whose one thread waits in poll() on
// a line of its own and reads each byte, fed the same way at the same time, so that this
// machine's swings in speed (they reach several times over a few seconds) hit both alike.
TRun Measure(TFeed feed, pid_t process, TTestPty& line, const std::function<void()>& atStart) {
  const bool fed = feed == TFeed::OneByteEvery10ms || feed == TFeed::Flood;
  TTestPty floorLine;
  pid_t floor = -1;
  if (fed) {
    floor = ::fork();
    if (floor == 0) ReadEachByte(floorLine.Slave());
    Settle(floor);
  }
  Settle(process);
  atStart();
  const auto before = TaskTimes(process);
  const auto floorBefore = fed ? TaskTimes(floor) : decltype(before){};
  std::thread floorFeed;
  if (fed) floorFeed = std::thread([&] { Feed(feed, floorLine); });
  TRun run;
  run.sent = Feed(feed, line);
  run.cost = Between(process, before, TaskTimes(process));
  if (fed) {
    floorFeed.join();
    run.floorCpuMs = Between(floor, floorBefore, TaskTimes(floor)).cpuMs;
    Stop(floor);
  }
  return run;
}

enum class TPanel { Program, Listening, ListeningWithTimer };

// Runs the panel (the program, or this bench as the listening panel) on a line and measures it.
TRun MeasurePanel(TFeed feed, const std::string& program, TPanel kind) {
  TTestPty line;
  std::vector<std::string> arguments;
  if (kind != TPanel::Program) arguments.push_back("--listening-panel=" + line.Path());
  if (kind == TPanel::ListeningWithTimer) arguments.push_back("--stall-timer");
  TPanelProcess panel(kind == TPanel::Program ? program : "/proc/self/exe", arguments, line);
  if (!panel.Opened()) {
    std::fprintf(stderr, "the panel did not open its port\n");
    return {};
  }
  // The listening panel starts its figures afresh with the measured time.
  TRun run = Measure(feed, panel.Pid(), line, [&] {
    if (kind != TPanel::Program) ::kill(panel.Pid(), SIGUSR1);
  });
  std::istringstream(panel.Finish()) >> run.panel.dispatches >> run.panel.worstStallMs >>
      run.panel.worstClickMs;
  return run;
}

// The listening panel's figures, kept on its main thread.
struct TPanelFigures {
  uint64_t dispatches = 0;
  BenchClock::duration worstStall{};
  BenchClock::duration worstClick{};
};

// Every kTick on the main thread: how late it ran, and every kTicksPerClick ticks a click
// whose command must be written at once.
void StartStallTimer(QCoreApplication& application, comms::TComPort& port, TPanelFigures& figures) {
  auto* timer = new QTimer(&application);
  timer->setTimerType(Qt::PreciseTimer);
  timer->setSingleShot(true);
  auto due = std::make_shared<BenchClock::time_point>(BenchClock::now() + kTick);
  auto ticks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [&port, &figures, timer, due, ticks] {
    figures.worstStall = std::max(figures.worstStall, BenchClock::now() - *due);
    if (++*ticks % kTicksPerClick == 0) {
      port.WriteStr("FA00014200000;", true);
      figures.worstClick = std::max(figures.worstClick, BenchClock::now() - *due);
    }
    *due = BenchClock::now() + kTick;
    timer->start(kTick);
  });
  timer->start(kTick);
}

double Ms(BenchClock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

int ListeningPanel(int argc, char** argv, const std::string& path, bool stallTimer) {
  // The bench's signals are taken on the main thread's loop, through a descriptor; blocked
  // before any thread starts, so every thread inherits the block.
  sigset_t taken;
  ::sigemptyset(&taken);
  ::sigaddset(&taken, SIGTERM);
  ::sigaddset(&taken, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &taken, nullptr);
  const int signalFd = ::signalfd(-1, &taken, SFD_CLOEXEC);
  QCoreApplication application(argc, argv);
  core::ServeMainThreadRequests(ui::ShowException);
  comms::TComPort port;
  TDeviceMap devices;
  devices.Map(comms::COM1, path);
  devices.Attach(port);
  port.SetBaudRate(comms::br1200);
  TPanelFigures figures;
  port.OnRxChar = [&](comms::TComPort*, int32_t) {
    ++figures.dispatches;
    port.PurgeIn();
  };
  port.Open();
  if (stallTimer) StartStallTimer(application, port, figures);
  QSocketNotifier signalled(signalFd, QSocketNotifier::Read);
  QObject::connect(&signalled, &QSocketNotifier::activated, [&] {
    signalfd_siginfo signal{};
    if (::read(signalFd, &signal, sizeof signal) != sizeof signal) return;
    if (signal.ssi_signo == SIGUSR1) {
      figures = {};
      return;
    }
    std::printf("%llu %.3f %.3f\n", static_cast<unsigned long long>(figures.dispatches),
                stallTimer ? Ms(figures.worstStall) : -1.0,
                stallTimer ? Ms(figures.worstClick) : -1.0);
    std::fflush(stdout);
    ::_exit(0);
  });
  return application.exec();
}

void Print(const char* name, const TRun& run) {
  std::printf("%-40s %8.2f ms CPU", name, run.cost.cpuMs);
  if (run.floorCpuMs > 0) {
    std::printf(" %6.1fx floor (%7.2f ms)", run.cost.cpuMs / run.floorCpuMs, run.floorCpuMs);
  } else {
    std::printf(" %24s", "");
  }
  std::printf(" %6llu runs  main %7.2f ms %5llu runs",
              static_cast<unsigned long long>(run.cost.runs), run.cost.mainCpuMs,
              static_cast<unsigned long long>(run.cost.mainRuns));
  std::printf("  wake-ups");
  for (const uint64_t wakes : run.cost.wakes) {
    std::printf(" %llu", static_cast<unsigned long long>(wakes));
  }
  if (run.panel.dispatches > 0) {
    std::printf(
        "  %llu dispatches, main wakes %.2f per dispatch",
        static_cast<unsigned long long>(run.panel.dispatches),
        static_cast<double>(run.cost.wakes.front()) / static_cast<double>(run.panel.dispatches));
  }
  if (run.sent >= kFloodChunk) {
    std::printf("  %.2f ms CPU per MB", run.cost.cpuMs / (static_cast<double>(run.sent) / 1e6));
  }
  if (run.panel.worstStallMs >= 0) {
    std::printf("  worst timer lateness %.2f ms, worst click %.2f ms", run.panel.worstStallMs,
                run.panel.worstClickMs);
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string listening = "--listening-panel=";
  if (argc > 1 && std::string(argv[1]).starts_with(listening)) {
    const bool stallTimer = argc > 2 && std::string(argv[2]) == "--stall-timer";
    return ListeningPanel(argc, argv, std::string(argv[1]).substr(listening.size()), stallTimer);
  }
  const std::string program = argc > 1 ? argv[1] : ORVENTO_PROGRAM;
  std::printf(
      "CPU over %lld s, all threads, each fed case beside the floor fed the same way at the "
      "same time (goal: a byte every 10 ms with no handler costs at most 1.5x the floor)\n",
      static_cast<long long>(kRunFor.count()));
  Print("panel, a byte every 10 ms, no handler",
        MeasurePanel(TFeed::OneByteEvery10ms, program, TPanel::Program));
  Print("panel with OnRxChar, a byte every 10 ms",
        MeasurePanel(TFeed::OneByteEvery10ms, program, TPanel::Listening));
  Print("panel, quiet line", MeasurePanel(TFeed::Quiet, program, TPanel::Program));
  Print("panel, receiver vanished", MeasurePanel(TFeed::Vanished, program, TPanel::Program));
  Print("panel, 1 MB/s, no handler", MeasurePanel(TFeed::Flood, program, TPanel::Program));
  Print("panel with OnRxChar, 1 MB/s", MeasurePanel(TFeed::Flood, program, TPanel::Listening));
  // How late the timer runs anyway on this machine, for the flood's figure to be set against.
  Print("panel with OnRxChar, quiet, 10 ms timer",
        MeasurePanel(TFeed::Quiet, program, TPanel::ListeningWithTimer));
  Print("panel with OnRxChar, 1 MB/s, 10 ms timer",
        MeasurePanel(TFeed::Flood, program, TPanel::ListeningWithTimer));
  return 0;
}
