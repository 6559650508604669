#include "bench/comms/PanelProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/TempConfig.h"
#include "tests/support/WaitUntil.h"

using std::chrono::milliseconds;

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

void Settle(pid_t pid) {
  const auto end = BenchClock::now() + std::chrono::seconds(10);
  auto last = TaskTimes(pid);
  while (BenchClock::now() < end) {
    std::this_thread::sleep_for(milliseconds(300));
    const auto now = TaskTimes(pid);
    if (Between(pid, last, now).cpuMs < 0.5) return;
    last = now;
  }
}

TMemory MemoryOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  TMemory memory;
  std::string key;
  uint64_t kb = 0;
  while (status >> key) {
    if (key == "VmRSS:" && status >> kb) memory.rssKb = kb;
    if (key == "VmHWM:" && status >> kb) memory.peakKb = kb;
  }
  return memory;
}

void Every(milliseconds period, BenchClock::time_point end, const std::function<void()>& action) {
  for (auto next = BenchClock::now(); next < end; next += period) {
    action();
    std::this_thread::sleep_until(next + period);
  }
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

size_t SendEvery10ms(int master, const std::function<std::string()>& next,
                     BenchClock::time_point end) {
  size_t sent = 0;
  Every(milliseconds(10), end, [&] {
    const std::string bytes = next();
    const ssize_t written = ::write(master, bytes.data(), bytes.size());
    if (written > 0) sent += static_cast<size_t>(written);
  });
  return sent;
}

namespace {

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

}  // namespace

TPanelProcess::TPanelProcess(const std::string& program, const std::string& argument,
                             const TTestPty& line, const std::string& moreSettings) {
  std::filesystem::create_directories(config_.SettingsFolder());
  std::ofstream(config_.SettingsFile()) << "[Ports]\nCOM1=" << line.Path() << "\n" << moreSettings;
  const TScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
  pid_ = Spawn(program, argument);
  // The panel runs its line at 1200 baud: once the line shows it, the port is open.
  opened_ = WaitUntil(
      [&] {
        const termios settings = line.LineSettings();
        return cfgetospeed(&settings) == B1200;
      },
      std::chrono::seconds(20));
}

TPanelProcess::~TPanelProcess() {
  Stop(pid_);
}

bool TPanelProcess::Alive() const {
  // An ended process stays a zombie until reaped, and kill(pid, 0) would still find it: look
  // at its state without reaping it, so that Stop can.
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}
