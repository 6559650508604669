/*
 * Runs the station program as a child process and follows what it writes to standard error through
 * a pipe. The constructor spawns it; waiting for a line pulls bytes from the pipe into a log and
 * searches the complete lines, moving a shared position forward. The exit status is collected once
 * and remembered, and the destructor kills a child that is still running.
 */
#include "tests/station/StationRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "tests/support/WaitUntil.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The program's environment: this one's, with the test's changes.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& changes) {
  // Keyed by name, so a change replaces the inherited value instead of adding a second entry.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // Splits at the first '=', as a value may contain more: "A=b=c" is A with "b=c".
    const auto equals = text.find('=');
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) variables[name] = value;
  std::vector<std::string> list;
  for (const auto& [name, value] : variables) list.push_back(name + "=" + value);
  return list;
}

}  // namespace

TStationRun::TStationRun(const std::filesystem::path& configFile,
                         const std::filesystem::path& stateHome, bool asJournal) {
  int pipe[2];
  // Close-on-exec keeps both pipe ends out of the program; the copy that adddup2 makes as its
  // standard error stays open.
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);

  std::map<std::string, std::string> changes = {{"XDG_STATE_HOME", stateHome.string()}};
  // systemd's convention: JOURNAL_STREAM holds the device and inode of the stream, so a program
  // can compare them with its own standard error.
  struct stat stream {};
  if (asJournal && ::fstat(pipe[1], &stream) == 0) {
    changes["JOURNAL_STREAM"] = std::to_string(stream.st_dev) + ":" + std::to_string(stream.st_ino);
  }
  std::vector<std::string> variables = EnvironmentWith(changes);
  // These pointers reach into the strings of variables, which must stay unchanged until the spawn.
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string program = ORVENTO_STATION;
  std::string option = "--config";
  std::string file = configFile.string();
  char* argv[] = {program.data(), option.data(), file.data(), nullptr};
  const int error = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  // With the parent's write end closed, reading reports the end once the program's copies are
  // gone.
  log_fd_ = pipe[0];
  if (error != 0)
    throw std::runtime_error(std::string("cannot start the station: ") + std::strerror(error));
}

TStationRun::~TStationRun() {
  if (!WaitForExit(std::chrono::milliseconds(0))) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(log_fd_);
}

// False means the deadline passed, the pipe ended or the read failed; callers cannot tell which.
bool TStationRun::ReadMore(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  pollfd ready{log_fd_, POLLIN, 0};
  if (::poll(&ready, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0) return false;
  char buffer[4096];
  const ssize_t count = ::read(log_fd_, buffer, sizeof buffer);
  if (count <= 0) return false;
  log_.append(buffer, static_cast<std::size_t>(count));
  return true;
}

// Lines passed over are not looked at again, so waits must follow the order of the log. An empty
// result means no match came.
std::string TStationRun::WaitForLine(std::string_view text, std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  for (;;) {
    // Complete lines only: a line is looked at once it has ended.
    for (std::size_t end; (end = log_.find('\n', seen_)) != std::string::npos; seen_ = end + 1) {
      const std::string line = log_.substr(seen_, end - seen_);
      if (line.find(text) != std::string::npos) {
        seen_ = end + 1;
        return line;
      }
    }
    if (!ReadMore(until)) return {};
  }
}

quint16 TStationRun::WaitUntilListening() {
  constexpr std::string_view kListening = "remote control listening on ";
  const std::string line = WaitForLine(kListening);
  if (line.empty()) return 0;
  const std::string address = line.substr(line.find(kListening) + kListening.size());
  const std::string hostAndPort = address.substr(0, address.find(' '));
  return static_cast<quint16>(std::stoi(hostAndPort.substr(hostAndPort.rfind(':') + 1)));
}

void TStationRun::Signal(int signal) const {
  ::kill(pid_, signal);
}

// A child can be reaped just once, so later calls answer from status_. Death by signal 9 gives 128
// + 9 = 137; nullopt means still running at the deadline.
std::optional<int> TStationRun::WaitForExit(std::chrono::milliseconds deadline) {
  WaitUntil(
      [&] {
        if (status_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
      },
      deadline);
  return status_;
}

// Each of remoteLines must bring its own line end, or Listen would join the last one. Port 0 lets
// the system pick a free port.
std::string StationConfig(const std::string& port, const std::string& remoteLines) {
  // The first of two keys of a name counts: the test's own Listen wins.
  return "[Station]\nPort=" + port + "\n[Remote]\n" + remoteLines + "Listen=127.0.0.1:0\n";
}
