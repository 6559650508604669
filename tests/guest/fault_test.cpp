// Line faults that only real drivers produce: a break, and a line that stops taking bytes
// because its receiver stopped reading or holds CTS low.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "comms/ComPort.h"
#include "comms/Dcb.h"
#include "tests/comms/MainThread.h"
#include "tests/guest/GuestLine.h"
#include "tests/guest/HostLink.h"

namespace comms {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

long long MillisecondsSince(steady_clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
}

// The break reaches the handlers of the port's event thread; the bytes after it are counted
// whole (the NUL byte that stands for the break in the kernel's input is discarded, as every
// received NUL is).
TEST(BreakTest, ABreakRunsOnBreakAndTheBytesAfterItArriveWhole) {
  const std::string after = "after the break";
  int breaks = 0;
  int errors = 0;
  int32_t inQueue = 0;
  TComPort port;
  AttachTo(port, kBreakUart);
  port.SetBaudRate(br1200);
  port.OnBreak = [&](TComPort*) { ++breaks; };
  port.OnError = [&](TComPort*) { ++errors; };
  port.OnRxChar = [&](TComPort*, int32_t count) { inQueue = count; };
  port.Open();
  AskHost(std::string("break ") + kBreakUart.name);
  SendFromFarEnd(kBreakUart.name, after);
  EXPECT_TRUE(RunRequestsUntil([&] { return breaks > 0 && inQueue == int32_t(after.size()); }));
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(errors, 0);  // a break is no framing, parity or overrun error
  EXPECT_EQ(inQueue, int32_t(after.size()));
}

TEST(BreakTest, ABreakSetsTheBreakErrorBit) {
  int error = 0;
  auto device = OpenSerialDevice(DevicePath(kBreakUart), error);
  ASSERT_TRUE(device) << error;
  ASSERT_EQ(device->SetCommState(BuildDcb(br1200, prNone, sbOneStopBit, 8, TFlowControl{}, 1024)),
            0);
  ASSERT_EQ(device->SetCommMask(kEvBreak | kEvErr), 0);
  TSyncEvent ended;
  TOverlapped wait;
  wait.Event = &ended;
  uint32_t events = 0;
  ASSERT_EQ(device->WaitCommEvent(events, wait), kIoPending);
  AskHost(std::string("break ") + kBreakUart.name);
  ASSERT_TRUE(WaitUntil([&] { return ended.IsSet(); }));
  EXPECT_EQ(events, kEvBreak);
  uint32_t errors = 0;
  int32_t inQueue = 0;
  EXPECT_EQ(device->ClearCommError(errors, inQueue), 0);
  EXPECT_EQ(errors, kCeBreak);
  EXPECT_EQ(inQueue, 0);
}

// A line that takes no more bytes: the far end stops reading, or CTS stays low under
// hardware flow control. A port without events has no event thread, whose last act would
// discard what is unsent; it closes as fast.
struct TStall {
  const char* name;
  TGuestLine line;
  bool ctsFlow;
  TEvents events;
};

class StallTest : public testing::TestWithParam<TStall> {
 protected:
  StallTest() {
    AttachTo(port_, GetParam().line);
    port_.SetBaudRate(br1200);
    port_.SetEvents(GetParam().events);
    if (GetParam().ctsFlow) {
      port_.FlowControl().OutCtsFlow = true;
      port_.FlowControl().ControlRts = rtsHandshake;
    } else {
      AskHost(std::string("stop-reading ") + GetParam().line.name);
    }
  }
  ~StallTest() override {
    if (!GetParam().ctsFlow) AskHost(std::string("read-again ") + GetParam().line.name);
  }

  // Fills the kernel's transmit queue of the open line through a descriptor of its own (root
  // passes the port's exclusive mark); answers the bytes queued.
  int FillKernelQueue() {
    const int fd = ::open(DevicePath(GetParam().line).c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    const std::string block(256, 'q');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    int queued = 0;
    EXPECT_EQ(::ioctl(fd, TIOCOUTQ, &queued), 0);
    ::close(fd);
    return queued;
  }

  TComPort port_;
};

TEST_P(StallTest, WritesEndByTheirTimeOutAndCloseReturnsWithinASecond) {
  const std::string name = GetParam().line.name;
  port_.Open();
  const int queued = FillKernelQueue();
  EXPECT_GT(queued, 3000);
  const long long runs = OtherThreadsRuns();
  const auto start = steady_clock::now();
  EXPECT_EQ(port_.WriteStr("F3", false), -1);
  EXPECT_EQ(port_.WriteStr("F4", false), -1);
  // Each write waits its own time-out (1.2 s for two bytes) once it heads the queue.
  EXPECT_EQ(port_.WaitForLastIO(), 0);
  const long long waited = MillisecondsSince(start);
  const long long wakes = OtherThreadsRuns() - runs;
  EXPECT_GE(waited, 2400);
  EXPECT_LE(wakes, 20);
  const auto closing = steady_clock::now();
  port_.Close();
  const long long closed = MillisecondsSince(closing);
  EXPECT_LT(closed, 1000);
  Fact(std::string(GetParam().name) + " on " + name + ", " + std::to_string(queued) +
       " bytes queued: two writes ended after " + std::to_string(waited) + " ms, " +
       std::to_string(wakes) + " wake-ups of the port's threads meanwhile; Close took " +
       std::to_string(closed) + " ms");
}

INSTANTIATE_TEST_SUITE_P(Lines, StallTest,
                         testing::Values(TStall{"ReceiverStopped", kUart, false, kAllEvents},
                                         TStall{"CtsLow", kCtsLowUart, true, kAllEvents},
                                         TStall{"ReceiverStoppedNoEvents", kUart, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace comms
