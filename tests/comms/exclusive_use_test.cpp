// Exclusive use of a line against other programs: the system's line lock, other openers, and
// a process that ends without closing its port.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "comms/ComPort.h"
#include "comms/posix/ExclusiveOpen.h"
#include "comms/posix/LineLock.h"
#include "tests/support/DeviceMap.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/TestPty.h"

namespace comms {
namespace {

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string LockText(pid_t pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
  return text;
}

// Waits for a child process to end; kills it when it has not ended by the deadline. Answers
// whether it ended by itself.
bool EndedByItself(pid_t child) {
  const bool ended = WaitUntil([child] { return ::waitpid(child, nullptr, WNOHANG) == child; },
                               std::chrono::seconds(10));
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  return ended;
}

// A process id that no process has any more.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

class ExclusiveUseTest : public testing::Test {
 protected:
  ExclusiveUseTest() : lockPath_(posix::LineLockPath(pty_.Path())) {
    ports_.Map(COM1, pty_.Path());
    ports_.Attach(port_);
  }
  ~ExclusiveUseTest() override { std::remove(lockPath_.c_str()); }

  TDeviceMap ports_;
  TTestPty pty_;
  TComPort port_;
  const std::string lockPath_;
};

TEST_F(ExclusiveUseTest, TheLineLockNamesThisProcessWhileThePortIsOpen) {
  ASSERT_FALSE(lockPath_.empty()) << "this system has no lock folder";
  port_.Open();
  EXPECT_EQ(FileText(lockPath_), LockText(::getpid()));
  port_.Close();
  EXPECT_NE(::access(lockPath_.c_str(), F_OK), 0);
}

TEST_F(ExclusiveUseTest, ALockOfARunningProgramRefusesTheLine) {
  // Padded to ten columns as is usual, or written without the padding by another program.
  const std::string parent = std::to_string(::getppid());
  for (const std::string& lock : {LockText(::getppid()), parent + "\n", parent}) {
    std::ofstream(lockPath_) << lock;
    EXPECT_EQ(MessageOf<EComHandle>([&] { port_.Open(); }), "Unable to open com port: 16") << lock;
    EXPECT_EQ(FileText(lockPath_), lock);  // not ours to remove
  }
}

TEST_F(ExclusiveUseTest, AStaleOrUnreadableLockIsTakenOver) {
  for (const std::string& stale : {LockText(EndedProcess()), std::string("garbage\n")}) {
    std::ofstream(lockPath_) << stale;
    port_.Open();
    EXPECT_EQ(FileText(lockPath_), LockText(::getpid()));
    port_.Close();
  }
}

TEST_F(ExclusiveUseTest, AnotherProcessHoldingTheDeviceOpenIsSeen) {
  int ready[2];  // the holder tells it has the device open
  int hold[2];   // the holder keeps it until the test closes its end
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(ready[0]);
    ::close(hold[1]);
    const int fd = ::open(pty_.Path().c_str(), O_RDWR | O_NOCTTY);
    char byte = 0;
    [[maybe_unused]] const ssize_t told = ::write(ready[1], &byte, 1);
    [[maybe_unused]] const ssize_t ended = ::read(hold[0], &byte, 1);
    ::_exit(fd >= 0 ? 0 : 1);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  char byte = 0;
  const bool holding = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  EXPECT_TRUE(holding && posix::OthersHaveOpen(pty_.Path()));
  ::close(hold[1]);
  ASSERT_TRUE(EndedByItself(holder));
  // This process holds the line too (the pair keeps its end open): that is no other opener.
  EXPECT_FALSE(posix::OthersHaveOpen(pty_.Path()));
}

// The toolkit ends the program through exit() when its display goes away, while the port's
// threads still wait: the process must end all the same and leave the line free.
TEST_F(ExclusiveUseTest, AProcessThatExitsWithItsPortOpenEndsAndFreesTheLine) {
  for (const bool listened : {false, true}) {
    const pid_t panel = ::fork();
    if (panel == 0) {
      auto* port = new TComPort;  // left open, as exit() leaves it
      ports_.Attach(*port);
      if (listened) port->OnRxChar = [](TComPort*, int32_t) {};
      port->Open();
      std::exit(0);
    }
    EXPECT_TRUE(EndedByItself(panel)) << (listened ? "with a handler" : "without a handler");
    port_.Open();
    port_.Close();
  }
}

}  // namespace
}  // namespace comms
