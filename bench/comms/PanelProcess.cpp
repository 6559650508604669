/*
 * Runs a panel as a child process on a pseudo-terminal and measures it through /proc. A
 * measurement takes TaskTimes before and after the work and gives both to Between, which is also
 * how Settle recognises an idle process. TPanelProcess writes the settings, starts the child
 * through Spawn and ends it through Stop, which reaps it.
 */
#include "bench/comms/PanelProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include "tests/support/TempConfig.h"
#include "tests/support/WaitUntil.h"

using std::chrono::milliseconds;

namespace {

// The number after "name:" in a /proc status file; 0 when it is missing.
uint64_t StatusField(const std::string& file, const std::string& name) {
  std::ifstream status(file);
  std::string key;
  uint64_t value = 0;
  while (status >> key) {
    // Words that are not the key are passed over one by one. A value that is no number fails the
    // stream, which ends the loop with 0.
    if (key == name + ":" && status >> value) return value;
  }
  return 0;
}

}  // namespace

std::map<int, TTaskTimes> TaskTimes(pid_t pid) {
  std::map<int, TTaskTimes> tasks;
  const std::string folder = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(folder.c_str());
  // A process that is gone has no task folder and gives an empty map.
  if (dir == nullptr) return tasks;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = folder + "/" + entry->d_name;
    std::ifstream stat(task + "/schedstat");
    TTaskTimes times;
    uint64_t waited = 0;
    // schedstat gives the time on a CPU, the time spent waiting for one and the number of runs. A
    // thread that ended since readdir has no file left to read and is skipped.
    if (!(stat >> times.cpuNs >> waited >> times.runs)) continue;
    times.wakes = StatusField(task + "/status", "voluntary_ctxt_switches");
    tasks[std::atoi(entry->d_name)] = times;
  }
  ::closedir(dir);
  return tasks;
}

TCost Between(pid_t pid, const std::map<int, TTaskTimes>& before,
              const std::map<int, TTaskTimes>& after) {
  TCost cost;
  // Keeps the front for the main thread, whatever order the threads come in and even when it never
  // woke.
  cost.wakes.push_back(0);
  // Only the later reading is walked, so a thread that ended in between adds nothing, not even
  // what it spent before it ended.
  for (const auto& [tid, times] : after) {
    const auto old = before.find(tid);
    const TTaskTimes start = old != before.end() ? old->second : TTaskTimes{};
    const double ms = static_cast<double>(times.cpuNs - start.cpuNs) / 1e6;
    const uint64_t wakes = times.wakes - start.wakes;
    cost.cpuMs += ms;
    cost.runs += times.runs - start.runs;
    // On Linux the main thread's id equals the process id.
    if (tid == pid) {
      cost.mainCpuMs = ms;
      cost.mainRuns = times.runs - start.runs;
      cost.wakes.front() = wakes;
    } else if (wakes > 0) {
      cost.wakes.push_back(wakes);
    }
  }
  return cost;
}

void Settle(pid_t pid) {
  // After about ten seconds this returns even if the process is still busy, and the caller is not
  // told which it was.
  const auto end = BenchClock::now() + std::chrono::seconds(10);
  auto last = TaskTimes(pid);
  while (BenchClock::now() < end) {
    std::this_thread::sleep_for(milliseconds(300));
    const auto now = TaskTimes(pid);
    if (Between(pid, last, now).cpuMs < 0.5) return;
    // Each interval is compared with the one just before it, so start-up work does not count
    // against a process that is quiet now.
    last = now;
  }
}

TMemory MemoryOf(pid_t pid) {
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  return {StatusField(status, "VmRSS"), StatusField(status, "VmHWM")};
}

void Every(milliseconds period, BenchClock::time_point end, const std::function<void()>& action) {
  // Due times advance from the start, not from the end of an action, so delays do not add up.
  // After an overrun the missed calls follow without a pause: with a 10 ms period and a first
  // action of 35 ms, those due at 10, 20 and 30 ms run back to back.
  for (auto next = BenchClock::now(); next < end; next += period) {
    action();
    std::this_thread::sleep_until(next + period);
  }
}

void Stop(pid_t child) {
  ::kill(child, SIGTERM);
  // A waitpid that answers the child has also reaped it, so the blocking wait below is reached
  // only for a child that had to be killed.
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
    // The line may take part of the bytes or none; the rest is dropped, not sent again, and only
    // what was taken is counted.
    const ssize_t written = ::write(master, bytes.data(), bytes.size());
    if (written > 0) sent += static_cast<size_t>(written);
  });
  return sent;
}

namespace {

// Runs program with its standard output on output.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, int output) {
  // The pointers lead into the caller's strings, which outlive the fork. The list is built before
  // it, so that the child has nothing to allocate between fork and exec.
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  // A program that cannot be executed ends the child with status 127; _exit skips the exit
  // handlers copied from the parent.
  if (child == 0) {
    ::dup2(output, STDOUT_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return child;
}

}  // namespace

TPanelProcess::TPanelProcess(const std::string& program, const std::vector<std::string>& arguments,
                             const TTestPty& line, const std::string& moreSettings,
                             const std::string& device) {
  // The settings have to be in place before the child starts, since it looks up COM1 in them.
  std::filesystem::create_directories(config_.SettingsFolder());
  std::ofstream(config_.SettingsFile())
      << "[Ports]\nCOM1=" << (device.empty() ? line.Path() : device) << "\n"
      << moreSettings;
  // The child takes its environment at the fork, so this is set before Spawn.
  const TScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
  int output[2];
  // O_CLOEXEC keeps both pipe ends out of the new program; the copy dup2 puts on standard output
  // lacks the flag and stays open. On failure pid_ stays -1 and Finish has nothing to stop.
  if (::pipe2(output, O_CLOEXEC) != 0) return;
  output_ = output[0];
  // The parent closes its writing end right after this; while it were open, the read loop in
  // Finish would never see the end of the output.
  pid_ = Spawn(program, arguments, output[1]);
  ::close(output[1]);
  // The panel runs its line at 1200 baud: once the line shows it, the port is open.
  opened_ = WaitUntil(
      [&] {
        const termios settings = line.LineSettings();
        return cfgetospeed(&settings) == B1200;
      },
      std::chrono::seconds(20));
}

TPanelProcess::~TPanelProcess() {
  Finish();
}

std::string TPanelProcess::Finish() {
  std::string written;
  if (pid_ < 0) return written;
  // Leaving -1 behind makes a second call, such as the destructor's, return an empty text.
  Stop(std::exchange(pid_, -1));
  char buffer[256];
  // A count of 0 is the end of the output, reached once no process holds the writing end.
  for (ssize_t count; (count = ::read(output_, buffer, sizeof buffer)) > 0;) {
    written.append(buffer, static_cast<size_t>(count));
  }
  ::close(std::exchange(output_, -1));
  return written;
}

bool TPanelProcess::Alive() const {
  // An ended process stays a zombie until reaped, and kill(pid, 0) would still find it: look
  // at its state without reaping it, so that Stop can.
  siginfo_t info{};
  // With WNOHANG, waitid succeeds for a running child too, but leaves si_pid at 0; an ended one
  // puts its pid there.
  return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}
