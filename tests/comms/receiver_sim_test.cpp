// The panel's port against the receiver simulator, as ./scripts/run pairs them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "comms/ComPort.h"
#include "tests/support/DeviceMap.h"
#include "tests/support/TestPty.h"

namespace comms {
namespace {

// Runs the simulator with its device linked at a path and collects what it prints.
class TSimulator {
 public:
  explicit TSimulator(const std::string& link) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::execl(ORVENTO_RECEIVER_SIM, ORVENTO_RECEIVER_SIM, "--link", link.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~TSimulator() {
    Stop();
    ::close(out_);
  }

  // Reads printed lines until one equals `line`; answers whether it came before the deadline.
  bool Prints(const std::string& line) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      for (size_t newline; (newline = pending_.find('\n')) != std::string::npos;) {
        const std::string got = pending_.substr(0, newline);
        pending_.erase(0, newline + 1);
        if (got == line) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd fd{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[256];
      const ssize_t count = ::read(out_, buffer, sizeof buffer);
      if (count <= 0) return false;
      pending_.append(buffer, static_cast<size_t>(count));
    }
  }

  // Stops it as ./scripts/run does; answers its exit status.
  int Stop() {
    if (pid_ <= 0) return status_;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, &status_, 0);
    pid_ = -1;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = 0;
  std::string pending_;
};

TEST(ReceiverSimulator, PrintsTheLineSettingsAndEveryCommandThePortSends) {
  const std::string link =
      std::filesystem::temp_directory_path() / ("orvento-sim-" + std::to_string(::getpid()));
  TSimulator simulator(link);
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::is_symlink(link); }));
  TDeviceMap ports;
  ports.Map(COM1, link);
  TComPort port;
  ports.Attach(port);
  port.SetBaudRate(br1200);
  port.Open();
  port.WriteStr("F7", false);
  EXPECT_TRUE(simulator.Prints("1200 8N1"));
  EXPECT_TRUE(simulator.Prints("F7  137,70 MHz"));
  port.Open();  // the panel reopens on every port change: the device must still be there
  port.WriteStr("F5", false);
  port.WriteStr("M3", false);
  EXPECT_TRUE(simulator.Prints("F5  137,9125 MHz"));
  EXPECT_TRUE(simulator.Prints("M3"));
  port.Close();
  const int status = simulator.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(link));
}

}  // namespace
}  // namespace comms
