// A line that goes away under an open port, on real pseudo-terminals: closing the receiver's
// end hangs up the port's end, as pulling a USB adapter does.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MainThread.h"
#include "comms/ComPort.h"
#include "tests/support/DeviceMap.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/TestPty.h"

namespace comms {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// How many descriptors of this process lead to the terminal of line, its own end included.
// Named by device number: a terminal whose far end has gone is listed as deleted.
int DescriptorsOn(const TTestPty& line) {
  struct stat own {};
  ::fstat(line.Slave(), &own);
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
        info.st_rdev == own.st_rdev) {
      ++count;
    }
  }
  return count;
}

class LineLossTest : public testing::Test {
 protected:
  LineLossTest() {
    ports_.Map(COM1, link_);
    ports_.Attach(port_);
    Relink(pty_);
    port_.OnLineLost = [this](TComPort* sender) {
      EXPECT_TRUE(platform::IsMainThread());
      EXPECT_EQ(sender, &port_);
      log_.push_back(port_.LineLost() ? "lost" : "lost, not yet marked");
    };
    port_.OnClose = [this](TComPort*) { log_.push_back("closed"); };
  }
  ~LineLossTest() override { std::filesystem::remove(link_); }

  // The port's device is reached through a link, which a receiver that comes back points
  // at its new line, as the system names a re-plugged adapter as before.
  void Relink(const TTestPty& line) {
    std::filesystem::remove(link_);
    std::filesystem::create_symlink(line.Path(), link_);
  }

  // Handlers touch only what is declared before the port.
  TMainThreadProbe probe_;
  TDeviceMap ports_;
  TTestPty pty_;
  const std::string link_ =
      (std::filesystem::temp_directory_path() / ("orvento-line-" + std::to_string(::getpid())))
          .string();
  std::vector<std::string> log_;
  TComPort port_;
};

// Whether the event thread waits on the device (a handler is assigned) or not, and whether
// the I/O thread or a write sees the hang-up first, the outcome is the same.
TEST_F(LineLossTest, TheLossIsToldOnceOnTheMainThreadAndTheDeviceIsLetGoAtOnce) {
  for (const bool listening : {false, true}) {
    SCOPED_TRACE(listening ? "with a line-event handler" : "without handlers");
    TTestPty line;
    Relink(line);
    log_.clear();
    port_.OnRxChar = listening ? TRxCharEvent([](TComPort*, int32_t) {}) : TRxCharEvent();
    port_.Open();
    ASSERT_EQ(DescriptorsOn(line), 2) << "the pair's own end and the port's";

    line.CloseMaster();
    ASSERT_TRUE(RunRequestsUntil([&] { return port_.LineLost(); }));
    EXPECT_THAT(log_, ElementsAre("lost"));
    EXPECT_EQ(DescriptorsOn(line), 1) << "the port holds the device no more";
    EXPECT_TRUE(port_.Connected()) << "until its user closes it";

    EXPECT_EQ(MessageOf<EComIO>([&] { port_.WriteStr("F4", false); }), "Operation failed: 5");
    EXPECT_EQ(MessageOf<EComStatus>([&] { port_.InQue(); }), "Unable to read com status: 5");
    EXPECT_EQ(MessageOf<EComPurge>([&] { port_.PurgeOut(); }), "Unable to purge com: 5");
    platform::CheckSynchronize();
    EXPECT_THAT(log_, ElementsAre("lost")) << "told once";

    port_.Close();
    EXPECT_THAT(log_, ElementsAre("lost", "closed"));
    EXPECT_FALSE(port_.LineLost());
  }
  EXPECT_THAT(probe_.Reports(), IsEmpty());
}

TEST_F(LineLossTest, AWriteThatMeetsTheHangUpFailsAndTheLossIsStillTold) {
  port_.Open();
  pty_.CloseMaster();
  EXPECT_EQ(MessageOf<EComIO>([&] { port_.WriteStr("F4", false); }), "Operation failed: 5");
  ASSERT_TRUE(RunRequestsUntil([&] { return port_.LineLost(); }));
  EXPECT_THAT(log_, ElementsAre("lost"));
  EXPECT_EQ(DescriptorsOn(pty_), 1);
}

TEST_F(LineLossTest, TheSamePortOpensAgainOnceTheLineIsBack) {
  port_.Open();
  pty_.CloseMaster();
  ASSERT_TRUE(RunRequestsUntil([&] { return port_.LineLost(); }));

  TTestPty back;
  Relink(back);
  port_.Open();
  EXPECT_FALSE(port_.LineLost());
  EXPECT_EQ(port_.WriteStr("F4", false), 2);
  EXPECT_EQ(back.Read(2), "F4");
}

// The report travels to the main thread on its own: one that arrives after its open has
// ended must not mark the open that follows.
TEST_F(LineLossTest, ALossOfAnEarlierOpenDoesNotReachTheNextOne) {
  port_.Open();
  pty_.CloseMaster();
  ASSERT_TRUE(WaitUntil([&] { return DescriptorsOn(pty_) == 1; }));
  TTestPty back;
  Relink(back);
  port_.Open();
  platform::CheckSynchronize();
  EXPECT_FALSE(port_.LineLost());
  EXPECT_THAT(log_, ElementsAre("closed"));
  EXPECT_EQ(port_.WriteStr("F4", false), 2);
  EXPECT_EQ(back.Read(2), "F4");
}

}  // namespace
}  // namespace comms
