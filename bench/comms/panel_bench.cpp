// What received bytes cost the real panel: the program runs on Qt's offscreen platform with
// its port on a pseudo-terminal, and its CPU time (all threads, from the kernel's per-thread
// scheduler statistics, in nanoseconds) is set against the floor measured in the same run:
// one process whose one thread waits in poll() and reads each byte, fed the same way.
//
//   comms_panel_bench [program]     the program defaults to the panel built with this bench
//
// With --listening-panel PATH it is itself the panel of the OnRxChar case: a Qt event loop
// serving the port's requests, with OnRxChar assigned.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "comms/ComPort.h"
#include "tests/support/DeviceMap.h"
#include "tests/support/TestPty.h"
#include "tests/support/posix/TempConfigHome.h"
#include "ui/MainThreadRequests.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
constexpr auto kRunFor = std::chrono::seconds(10);
constexpr size_t kFloodChunk = 10000;  // every 10 ms: 1 MB/s

struct TTaskTimes {
  uint64_t cpuNs = 0;
  uint64_t runs = 0;  // times the thread was put on a CPU: its wake-ups, near enough
};

// Every thread of a process, by thread id.
std::map<int, TTaskTimes> TaskTimes(pid_t pid) {
  std::map<int, TTaskTimes> tasks;
  const std::string folder = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return tasks;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(folder + "/" + entry->d_name + "/schedstat");
    TTaskTimes times;
    uint64_t waited = 0;
    if (stat >> times.cpuNs >> waited >> times.runs) tasks[std::atoi(entry->d_name)] = times;
  }
  ::closedir(dir);
  return tasks;
}

struct TCost {
  double cpuMs = 0;
  double mainCpuMs = 0;
  uint64_t runs = 0;
  uint64_t mainRuns = 0;
};

// What the process spent between two readings; threads that came or went count from zero.
TCost Between(pid_t pid, const std::map<int, TTaskTimes>& before,
              const std::map<int, TTaskTimes>& after) {
  TCost cost;
  for (const auto& [tid, times] : after) {
    const auto old = before.find(tid);
    const TTaskTimes start = old != before.end() ? old->second : TTaskTimes{};
    const double ms = static_cast<double>(times.cpuNs - start.cpuNs) / 1e6;
    cost.cpuMs += ms;
    cost.runs += times.runs - start.runs;
    if (tid == pid) {
      cost.mainCpuMs = ms;
      cost.mainRuns = times.runs - start.runs;
    }
  }
  return cost;
}

enum class TFeed { OneByteEvery10ms, Quiet, Vanished, Flood };

// Plays the receiver for kRunFor. Answers the bytes the line took.
size_t Feed(TFeed feed, TTestPty& line) {
  if (feed == TFeed::Vanished) line.CloseMaster();
  if (feed == TFeed::Quiet || feed == TFeed::Vanished) {
    std::this_thread::sleep_for(kRunFor);
    return 0;
  }
  const std::string chunk(feed == TFeed::Flood ? kFloodChunk : 1, 'x');
  size_t sent = 0;
  auto next = Clock::now();
  const auto end = next + kRunFor;
  while (next < end) {
    const ssize_t written = ::write(line.Master(), chunk.data(), chunk.size());
    if (written > 0) sent += static_cast<size_t>(written);
    next += milliseconds(10);
    std::this_thread::sleep_until(next);
  }
  return sent;
}

// Waits until the process has settled: 300 ms in which it spends under half a millisecond.
void Settle(pid_t pid) {
  const auto end = Clock::now() + std::chrono::seconds(10);
  auto last = TaskTimes(pid);
  while (Clock::now() < end) {
    std::this_thread::sleep_for(milliseconds(300));
    const auto now = TaskTimes(pid);
    if (Between(pid, last, now).cpuMs < 0.5) return;
    last = now;
  }
}

pid_t Spawn(const std::string& program, const std::string& argument) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDOUT_FILENO);
    ::execl(program.c_str(), program.c_str(), argument.empty() ? nullptr : argument.c_str(),
            nullptr);
    ::_exit(127);
  }
  return child;
}

void Stop(pid_t child) {
  ::kill(child, SIGTERM);
  const bool ended = WaitUntil([child] { return ::waitpid(child, nullptr, WNOHANG) == child; },
                               std::chrono::seconds(10));
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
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
  TTempConfigHome config;
  std::filesystem::create_directories(config.SettingsFolder());
  std::ofstream(config.SettingsFile()) << "[Ports]\nCOM1=" << line.Path() << "\n";
  TScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
  const pid_t panel =
      listening ? Spawn("/proc/self/exe", "--listening-panel=" + line.Path()) : Spawn(program, "");
  // The panel runs its line at 1200 baud: once the line shows it, the port is open.
  const bool opened = WaitUntil(
      [&] {
        const termios settings = line.LineSettings();
        return cfgetospeed(&settings) == B1200;
      },
      std::chrono::seconds(20));
  TRun run;
  if (opened) run = Measure(feed, panel, line);
  if (!opened) std::fprintf(stderr, "the panel did not open its port\n");
  Stop(panel);
  return run;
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
