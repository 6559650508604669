// The event thread on a real pseudo-terminal: line events reported on the main thread.
#include "comms/ComThread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "MainThread.h"
#include "comms/ComPort.h"
#include "tests/support/DeviceMap.h"
#include "tests/support/TestPty.h"

namespace comms {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class ComThreadTest : public testing::Test {
 protected:
  ComThreadTest() {
    ports_.Map(COM1, pty_.Path());
    ports_.Attach(port_);
    port_.SetBaudRate(br1200);
  }

  // A handler that logs its name, having checked where and for whom it runs.
  TNotifyEvent Logger(const std::string& name) {
    return [this, name](TComPort* sender) {
      EXPECT_TRUE(platform::IsMainThread());
      EXPECT_EQ(sender, &port_);
      log_.push_back(name);
    };
  }

  // Each count OnRxChar was given, having checked where and for whom it runs.
  TRxCharEvent CountLogger() {
    return [this](TComPort* sender, int32_t inQue) {
      EXPECT_TRUE(platform::IsMainThread());
      EXPECT_EQ(sender, &port_);
      counts_.push_back(inQue);
    };
  }
  bool LastCountIs(int32_t count) const { return !counts_.empty() && counts_.back() == count; }

  // Handlers touch only the fixture, and only what is declared before the port: the port's
  // destructor closes it, and a close still runs the dispatches that waits ended before it
  // asked for, after a test's own locals are gone.
  TMainThreadProbe probe_;
  TDeviceMap ports_;
  TTestPty pty_;
  std::vector<std::string> log_;
  std::vector<int32_t> counts_;
  TComPort port_;
};

TEST_F(ComThreadTest, ReceivedBytesRunOnRxCharWithTheCountOnTheMainThread) {
  port_.SetEvents(EventBit(evRxChar));
  port_.OnRxChar = CountLogger();
  port_.Open();
  pty_.Send("abc");
  EXPECT_TRUE(RunRequestsUntil([&] { return LastCountIs(3); }));
}

TEST_F(ComThreadTest, AWriteRunsOnTxEmpty) {
  port_.SetEvents(EventBit(evTxEmpty));
  port_.OnTxEmpty = Logger("TxEmpty");
  port_.Open();
  port_.WriteStr("F3", false);
  EXPECT_TRUE(RunRequestsUntil([&] { return !log_.empty(); }));
  EXPECT_THAT(log_, ElementsAre("TxEmpty"));
  EXPECT_EQ(pty_.Read(2), "F3");
}

TEST_F(ComThreadTest, FlagsOfOneWaitRunInTheFixedOrderInOneDispatch) {
  port_.SetEvents(EventBit(evRxChar) | EventBit(evTxEmpty));
  port_.OnRxChar = [&](TComPort*, int32_t) { log_.push_back("RxChar"); };
  port_.OnTxEmpty = Logger("TxEmpty");
  port_.Open();
  pty_.Send("a");
  // The worker now waits for its first dispatch; meanwhile the line sees more bytes and an
  // emptied transmitter, which the next wait reports together.
  ASSERT_TRUE(WaitUntil([&] { return probe_.Requests() == 1; }));
  pty_.Send("b");
  ASSERT_TRUE(WaitUntil([&] { return port_.InQue() == 2; }));
  port_.WriteStr("F1", false);
  platform::CheckSynchronize();
  EXPECT_THAT(log_, ElementsAre("RxChar"));
  ASSERT_TRUE(WaitUntil([&] { return probe_.Requests() == 2; }));
  log_.clear();
  platform::CheckSynchronize();
  EXPECT_THAT(log_, ElementsAre("RxChar", "TxEmpty"));
}

TEST_F(ComThreadTest, AHandlerAssignedWhileThePortIsOpenStartsTheDispatch) {
  port_.SetEvents(EventBit(evRxChar));
  port_.Open();
  pty_.Send("ab");
  ASSERT_TRUE(WaitUntil([&] { return port_.InQue() == 2; }));
  port_.OnRxChar = CountLogger();
  pty_.Send("c");
  EXPECT_TRUE(RunRequestsUntil([&] { return LastCountIs(3); }));
}

TEST_F(ComThreadTest, AHandlerThatRaisesIsReportedAndThePortGoesOnWorking) {
  port_.SetEvents(EventBit(evRxChar));
  port_.OnRxChar = [this](TComPort*, int32_t inQue) {
    counts_.push_back(inQue);
    if (counts_.size() == 1) throw EComIO("Operation failed: 5");
  };
  port_.Open();
  pty_.Send("a");
  ASSERT_TRUE(RunRequestsUntil([&] { return !probe_.Reports().empty(); }));
  EXPECT_THAT(probe_.Reports(), ElementsAre("Operation failed: 5"));
  // Nothing was purged and later arrivals are still reported.
  pty_.Send("b");
  EXPECT_TRUE(RunRequestsUntil([&] { return counts_.size() == 2; }));
  EXPECT_THAT(counts_, ElementsAre(1, 2));
  EXPECT_EQ(port_.WriteStr("F1", true), 2);
  EXPECT_EQ(pty_.Read(2), "F1");
}

TEST_F(ComThreadTest, AFullReceiveQueueStillReportsArrivalsAndNoLineError) {
  port_.SetReadBufSize(4);
  port_.SetEvents(EventBit(evRxChar) | EventBit(evError));
  port_.OnRxChar = CountLogger();
  port_.OnError = Logger("Error");
  port_.Open();
  pty_.Send("abcd");
  ASSERT_TRUE(RunRequestsUntil([&] { return LastCountIs(4); }));
  const size_t callsWhenFull = counts_.size();
  pty_.Send("ef");
  // Had the arrival raised an error event, OnError would have run in the same dispatch.
  EXPECT_TRUE(RunRequestsUntil([&] { return counts_.size() > callsWhenFull; }));
  EXPECT_EQ(counts_.back(), 4);
  EXPECT_THAT(log_, IsEmpty());
}

TEST_F(ComThreadTest, CloseWhileTheWorkerWaitsReturnsAndNotifies) {
  port_.OnClose = Logger("Close");
  port_.Open();
  port_.Close();
  EXPECT_FALSE(port_.Connected());
  EXPECT_THAT(log_, ElementsAre("Close"));
}

TEST_F(ComThreadTest, AHandlerThatRaisesIsReportedAndThePortStillCloses) {
  port_.OnTxEmpty = [](TComPort*) { throw EComIO("Operation failed: 5"); };
  port_.Open();
  port_.WriteStr("F1", false);
  EXPECT_TRUE(RunRequestsUntil([&] { return !probe_.Reports().empty(); }));
  EXPECT_THAT(probe_.Reports(), ElementsAre("Operation failed: 5"));
  port_.Close();
  EXPECT_FALSE(port_.Connected());
}

TEST_F(ComThreadTest, AVanishedReceiverLetsThePortCloseWithoutAReport) {
  port_.OnRxChar = [](TComPort*, int32_t) {};
  port_.Open();
  pty_.CloseMaster();
  EXPECT_THROW(port_.WriteStr("F1", false), EComIO);
  port_.Close();
  platform::CheckSynchronize();
  EXPECT_THAT(probe_.Reports(), IsEmpty());
  EXPECT_FALSE(port_.Connected());
}

}  // namespace
}  // namespace comms
