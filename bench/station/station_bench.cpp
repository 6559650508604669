// The headless station beside Hamlib's rigctld with its dummy radio (-m 1), both measured in
// the same run on this machine: the time from start until each listens, the memory each is
// resident with after start and after 10,000 set-frequency commands over loopback (all of it,
// and the part that is its own rather than shared libraries' pages), the CPU each spends per
// command (the kernel's per-thread scheduler statistics, in nanoseconds), and the wake-ups of
// each while a client is connected and quiet. The commands are of two kinds: frequencies of
// one channel, as a tracker sends them through a pass (the station writes nothing), and
// frequencies of two channels in turn (the station writes each to the receiver, a
// pseudo-terminal here, and saves it). Prints each figure and whether it meets its goal: start
// no slower than rigctld's, memory at most 1.25 times rigctld's, CPU per command at most
// rigctld's, no wake-up while idle.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/comms/PanelProcess.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestPty.h"
#include "tests/support/posix/LoopbackClient.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCommands = 10000;
constexpr int kStarts = 9;

// A loopback port that nobody listens on now.
std::uint16_t FreePort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(probe);
  return ntohs(address.sin_port);
}

struct TServerProcess {
  pid_t pid = -1;
  double startMs = 0;  // from the spawn until a connection is accepted
};

// Starts the program and waits until it takes a connection on port.
TServerProcess StartServer(std::vector<std::string> argv, std::uint16_t port) {
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  TServerProcess server;
  const auto start = Clock::now();
  if (::posix_spawnp(&server.pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    server.pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  while (server.pid > 0 && Clock::now() - start < std::chrono::seconds(20)) {
    const int client = ConnectToLoopback(port);
    if (client >= 0) {
      server.startMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      ::close(client);
      return server;
    }
    // The connection is refused at once until it listens: try again at once, as a client
    // that waits for it would, and give its start the processor in between.
    std::this_thread::yield();
  }
  server.pid = -1;
  return server;
}

bool Answered(int client, const std::string& expected) {
  std::string answer;
  while (answer.size() < expected.size()) {
    pollfd ready{client, POLLIN, 0};
    if (::poll(&ready, 1, 5000) != 1) return false;
    char buffer[64];
    const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
    if (count <= 0) return false;
    answer.append(buffer, static_cast<std::size_t>(count));
  }
  return answer == expected;
}

struct TFigures {
  double startMs = 0;  // median of kStarts
  TMemory afterStart;
  TMemory afterCommands;
  uint64_t ownKbAfterCommands = 0;  // anonymous memory: not shared libraries' pages
  double cpuNsKeeping = 0;          // per command that keeps the channel
  double cpuNsChanging = 0;         // per command that changes it
  uint64_t idleWakes = 0;
  bool ok = false;
};

uint64_t OwnKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  uint64_t value = 0;
  while (status >> key) {
    if (key == "RssAnon:" && status >> value) return value;
  }
  return 0;
}

// Sends count commands, each answered before the next, the frequencies in turn; the CPU the
// server spent per command, in nanoseconds, or a negative figure when one went unanswered.
double RunCommands(pid_t server, int client, const std::vector<std::string>& frequencies, int count,
                   const std::function<void()>& drain) {
  const auto before = TaskTimes(server);
  for (int n = 0; n < count; ++n) {
    const std::string& line = frequencies[static_cast<std::size_t>(n) % frequencies.size()];
    if (::send(client, line.data(), line.size(), MSG_NOSIGNAL) <= 0 ||
        !Answered(client, "RPRT 0\n")) {
      return -1;
    }
    if (n % 100 == 0) drain();
  }
  return Between(server, before, TaskTimes(server)).cpuMs * 1e6 / count;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// drain: reads what the server wrote to its receiver, while the commands run.
TFigures Measure(const std::function<std::vector<std::string>(std::uint16_t)>& command,
                 const std::function<void()>& drain) {
  TFigures figures;
  std::vector<double> starts;
  for (int i = 0; i < kStarts; ++i) {
    const std::uint16_t port = FreePort();
    const TServerProcess server = StartServer(command(port), port);
    if (server.pid < 0) return figures;
    starts.push_back(server.startMs);
    if (i + 1 < kStarts) {
      Stop(server.pid);
      drain();
      continue;
    }
    Settle(server.pid);
    figures.afterStart = MemoryOf(server.pid);
    const int client = ConnectToLoopback(port);
    figures.cpuNsKeeping =
        RunCommands(server.pid, client, {"F 137620000\n", "F 137621000\n"}, kCommands / 2, drain);
    figures.cpuNsChanging =
        RunCommands(server.pid, client, {"F 137700000\n", "F 137620000\n"}, kCommands / 2, drain);
    const bool ok = client >= 0 && figures.cpuNsKeeping >= 0 && figures.cpuNsChanging >= 0;
    drain();
    Settle(server.pid);
    figures.afterCommands = MemoryOf(server.pid);
    figures.ownKbAfterCommands = OwnKb(server.pid);
    // A client connected and quiet for a second.
    const auto quietStart = TaskTimes(server.pid);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const TCost quiet = Between(server.pid, quietStart, TaskTimes(server.pid));
    for (const uint64_t wakes : quiet.wakes) figures.idleWakes += wakes;
    ::close(client);
    Stop(server.pid);
    figures.ok = ok;
  }
  figures.startMs = Median(starts);
  return figures;
}

void Print(const char* name, const TFigures& f) {
  std::printf(
      "%-16s start to listening %7.2f ms; resident %6llu KiB after start, %6llu KiB after %d "
      "commands (%llu KiB its own); CPU %8.0f ns a command keeping the channel, %8.0f ns "
      "changing it; %llu wake-ups in a quiet second\n",
      name, f.startMs, static_cast<unsigned long long>(f.afterStart.rssKb),
      static_cast<unsigned long long>(f.afterCommands.rssKb), kCommands,
      static_cast<unsigned long long>(f.ownKbAfterCommands), f.cpuNsKeeping, f.cpuNsChanging,
      static_cast<unsigned long long>(f.idleWakes));
}

void Goal(const char* what, bool met) {
  std::printf("%-66s %s\n", what, met ? "met" : "MISSED");
}

}  // namespace

int main() {
  TTestPty line;
  TTempFolder folder("orvento-station-bench");
  const std::filesystem::path config = folder.Path() / "station.conf";
  const TScopedEnv state("XDG_STATE_HOME", folder.Path().c_str());

  const TFigures station = Measure(
      [&](std::uint16_t port) {
        std::ofstream(config) << "[Station]\nPort=" << line.Path()
                              << "\n[Remote]\nListen=127.0.0.1:" << port << "\n";
        return std::vector<std::string>{ORVENTO_STATION, "--config", config.string()};
      },
      [&] { line.ReadAvailable(); });
  const TFigures rigctld = Measure(
      [](std::uint16_t port) {
        return std::vector<std::string>{"rigctld",           "-m", "1", "-T", "127.0.0.1", "-t",
                                        std::to_string(port)};
      },
      [] {});
  if (!station.ok || !rigctld.ok) {
    std::fprintf(stderr, "a server did not start or left a command unanswered\n");
    return 1;
  }
  Print("orvento-station", station);
  Print("rigctld -m 1", rigctld);
  Goal("start to listening: at most rigctld's", station.startMs <= rigctld.startMs);
  Goal("resident after start: at most 1.25 x rigctld's",
       station.afterStart.rssKb <= rigctld.afterStart.rssKb * 5 / 4);
  Goal("resident after the commands: at most 1.25 x rigctld's",
       station.afterCommands.rssKb <= rigctld.afterCommands.rssKb * 5 / 4);
  Goal("own memory after the commands: at most 1.25 x rigctld's",
       station.ownKbAfterCommands <= rigctld.ownKbAfterCommands * 5 / 4);
  Goal("CPU per set-frequency keeping the channel: at most rigctld's",
       station.cpuNsKeeping <= rigctld.cpuNsKeeping);
  Goal("CPU per set-frequency changing the channel: at most rigctld's",
       station.cpuNsChanging <= rigctld.cpuNsChanging);
  Goal("wake-ups while a client is quiet: none", station.idleWakes == 0);
  return 0;
}
