// TComPort on a scripted device: what reaches the device, and the failures a pseudo-terminal
// cannot produce.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

#include "ScriptedDevice.h"
#include "comms/ComPort.h"
#include "tests/support/ExceptionMessage.h"

namespace comms {
namespace {

using testing::ElementsAre;

// Each Open builds a new TScriptedDevice on the same script_, so a test can set answers before or
// after opening and still read what the device saw once the port has dropped it.
class ScriptedPortTest : public testing::Test {
 protected:
  ScriptedPortTest() : port_(ScriptedOpener(script_)) {
    port_.SetEvents(0);  // no event thread: these tests drive the device alone
    port_.OnOpen = [this](TComPort*) { notes_.push_back("open"); };
    port_.OnClose = [this](TComPort*) { notes_.push_back("close"); };
  }

  // The order of these members matters: the constructor hands script_ to port_, and port_ is
  // destroyed first, so an OnClose raised while an open port is destroyed still finds notes_
  // alive.
  std::shared_ptr<TDeviceScript> script_ = std::make_shared<TDeviceScript>();
  std::vector<std::string> notes_;
  TComPort port_;
};

TEST_F(ScriptedPortTest, OpenAppliesSettingsInOrderFromThePortsProperties) {
  port_.SetBaudRate(br1200);
  port_.SetParity(prMark);
  // The two sizes differ so that swapped queues would show in inQueue and outQueue.
  port_.SetReadBufSize(100);
  port_.SetWriteBufSize(2000);
  port_.FlowControl().XonXoffOut = true;
  TComTimeouts timeouts;
  timeouts.RdTotalTOConstant = 3;
  port_.SetTimeouts(timeouts);
  timeouts.RdTotalTOConstant = 4;  // the port keeps its own copy
  port_.Open();
  EXPECT_THAT(script_->calls,
              ElementsAre("SetupComm", "SetCommState", "GetCommTimeouts", "SetCommTimeouts"));
  EXPECT_EQ(script_->inQueue, 100);
  EXPECT_EQ(script_->outQueue, 2000);
  const TDcb& dcb = script_->dcb;
  EXPECT_EQ(dcb.DCBlength, 28u);
  EXPECT_EQ(dcb.BaudRate, 1200u);
  // In the Windows DCB layout this is 0x0001 binary mode + 0x0002 parity checking + 0x0100
  // XON/XOFF on output + 0x0800 dropping of NUL bytes.
  EXPECT_EQ(dcb.Flags, 0x0903u);
  EXPECT_EQ(dcb.XonLim, 500);
  EXPECT_EQ(dcb.XoffLim, 1);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, 3);
  EXPECT_EQ(dcb.StopBits, 0);
  EXPECT_EQ(dcb.XonChar, 17);
  EXPECT_EQ(dcb.XoffChar, 19);
  // An interval of -1 becomes 0xFFFFFFFF as an unsigned value. The device itself offers 11 to 15,
  // so none of those may survive in the five fields.
  EXPECT_EQ(script_->timeouts.ReadIntervalTimeout, 0xFFFFFFFFu);
  EXPECT_EQ(script_->timeouts.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(script_->timeouts.ReadTotalTimeoutConstant, 3u);
  EXPECT_EQ(script_->timeouts.WriteTotalTimeoutMultiplier, 100u);
  EXPECT_EQ(script_->timeouts.WriteTotalTimeoutConstant, 1000u);
  EXPECT_THAT(notes_, ElementsAre("open"));
}

// The first failing step ends the sequence: when getCommTimeouts fails, SetupComm, SetCommState
// and GetCommTimeouts were called, so callsMade is 3 and SetCommTimeouts is not reached.
TEST_F(ScriptedPortTest, AFailingSettingsStepFailsOpenAndClosesTheDevice) {
  const struct {
    int TDeviceScript::*step;
    size_t callsMade;
  } cases[] = {{&TDeviceScript::setupComm, 1},
               {&TDeviceScript::setCommState, 2},
               {&TDeviceScript::getCommTimeouts, 3},
               {&TDeviceScript::setCommTimeouts, 4}};
  for (const auto& c : cases) {
    // The failure of the previous round is taken back first, or that earlier step would stop this
    // Open before the step under test.
    for (const auto& other : cases) (*script_).*other.step = 0;
    (*script_).*c.step = EINVAL;
    script_->calls.clear();
    script_->closed = false;
    EXPECT_EQ(MessageOf<EComState>([&] { port_.Open(); }), "Unable to set com state: 22");
    EXPECT_EQ(script_->calls.size(), c.callsMade);
    EXPECT_TRUE(script_->closed);
    EXPECT_FALSE(port_.Connected());
  }
  EXPECT_TRUE(notes_.empty());
}

TEST_F(ScriptedPortTest, AnyFailureAfterTheDeviceOpenedClosesIt) {
  // The setter takes the value without complaint and Open throws, with a type other than EComState
  // or EComHandle, so the device has to be released whatever the exception is.
  port_.SetBaudRate(static_cast<TBaudRate>(br115200 + 1));  // a value out of range
  EXPECT_THROW(port_.Open(), std::out_of_range);
  EXPECT_TRUE(script_->closed);
  EXPECT_FALSE(port_.Connected());
  EXPECT_TRUE(notes_.empty());
}

TEST_F(ScriptedPortTest, AFailedOpenOfAnOpenPortLeavesItClosed) {
  port_.Open();
  // Open on an open port closes it first, which gives the "close" in notes_. The new device then
  // fails, so no second "open" follows and the old connection is not restored.
  script_->setCommState = EIO;
  EXPECT_THROW(port_.Open(), EComState);
  EXPECT_FALSE(port_.Connected());
  EXPECT_THAT(notes_, ElementsAre("open", "close"));
}

TEST_F(ScriptedPortTest, ADeviceThatCannotBeOpenedRaisesEComHandle) {
  TComPort port(ScriptedOpener(script_, EACCES));
  EXPECT_EQ(MessageOf<EComHandle>([&] { port.Open(); }), "Unable to open com port: 13");
  EXPECT_FALSE(port.Connected());
}

TEST_F(ScriptedPortTest, ARefusedCancelFailsCloseAfterReleasingEveryRecord) {
  script_->write = kIoPending;
  // CancelIo ends both writes with ECANCELED and only then answers EIO, so Close has to release
  // the ended records before it throws. The port stays open for another try.
  script_->cancelIo = EIO;
  port_.Open();
  EXPECT_EQ(port_.WriteStr("F1", false), -1);
  EXPECT_EQ(port_.WriteStr("F2", false), -1);
  EXPECT_EQ(MessageOf<EComIO>([&] { port_.Close(); }), "Cannot abort operation: 5");
  EXPECT_FALSE(port_.IsPending());
  EXPECT_TRUE(port_.Connected());
  EXPECT_FALSE(script_->closed);
  port_.Close();  // no record left: nothing to cancel
  EXPECT_FALSE(port_.Connected());
  EXPECT_TRUE(script_->closed);
  EXPECT_THAT(notes_, ElementsAre("open", "close"));
}

TEST_F(ScriptedPortTest, WriteFailuresLeaveNoRecordBehind) {
  port_.Open();
  script_->write = ENOSPC;
  EXPECT_EQ(MessageOf<EComIO>([&] { port_.WriteStr("F1", false); }), "Operation failed: 28");
  EXPECT_FALSE(port_.IsPending());

  script_->write = kIoPending;
  // The device answers that the write is in progress although it has already ended in error. A
  // waited write throws that error itself; an unwaited one answers -1 and keeps it in its record
  // until WaitForLastIO throws it and drops the record.
  script_->pendingEndsWith = ETIMEDOUT;
  const std::string timedOut = "Operation failed: " + std::to_string(ETIMEDOUT);
  EXPECT_EQ(MessageOf<EComIO>([&] { port_.WriteStr("F1", true); }), timedOut);
  EXPECT_FALSE(port_.IsPending());

  EXPECT_EQ(port_.WriteStr("F2", false), -1);
  EXPECT_EQ(MessageOf<EComIO>([&] { port_.WaitForLastIO(); }), timedOut);
  EXPECT_FALSE(port_.IsPending());
}

TEST_F(ScriptedPortTest, WaitForLastIOWaitsForWritesInProgressMostRecentFirst) {
  script_->write = kIoPending;
  port_.Open();
  EXPECT_EQ(port_.WriteStr("F1", false), -1);
  EXPECT_EQ(port_.WriteStr("F22", false), -1);
  ASSERT_EQ(script_->inProgress.size(), 2u);
  // The writes end on another thread, the older first: the first wait can only answer the
  // newer one's count once that has ended.
  std::thread line([ops = script_->inProgress] {
    EndOperation(*ops[0], 0, 2);
    EndOperation(*ops[1], 0, 3);
  });
  // The thread works on its own copy of the pointers. The script has to forget them because their
  // records go once waited for, and a later CancelIo would signal whatever is still listed.
  script_->inProgress.clear();
  EXPECT_EQ(port_.WaitForLastIO(), 3);
  EXPECT_EQ(port_.WaitForLastIO(), 2);
  EXPECT_EQ(port_.WaitForLastIO(), -2);
  line.join();
}

// Ended writes that nobody waited for share a record while they ended alike; a wait still
// takes one write at a time, most recent first, and a write in progress is never folded.
TEST_F(ScriptedPortTest, WritesThatEndedAlikeAreStillWaitedForOneByOne) {
  port_.Open();
  const auto write = [&](const char* command, int answer, int endsWith) {
    script_->write = answer;
    script_->pendingEndsWith = endsWith;
    port_.WriteStr(command, false);
  };
  // A run that ended after it was made: it folds whole at the next write.
  for (const char* command : {"F1", "F2", "F8"}) write(command, kIoPending, -1);
  for (TOverlapped* op : script_->inProgress) EndOperation(*op, 0, 2);
  script_->inProgress.clear();
  write("F10", 0, -1);
  // Around the write in progress, writes whose outcome is that of a record not yet ended.
  write("", 0, -1);
  // The empty write before this one ended with error 0 and count 0. If outcomes alone were
  // compared, F3 would be folded into it and its later count of 2 would be lost.
  write("F3", kIoPending, -1);  // stays in progress
  write("", 0, -1);
  write("F4", 0, -1);
  write("F5", 0, -1);
  write("F6", kIoPending, ENOSPC);
  write("F7", kIoPending, ENOSPC);
  ASSERT_EQ(script_->inProgress.size(), 1u);
  EndOperation(*script_->inProgress[0], 0, 2);
  script_->inProgress.clear();
  std::vector<std::string> outcomes;
  while (port_.IsPending()) {
    std::string count;
    // The count stays empty when WaitForLastIO throws, which tells a failed write from one that
    // ended with "0".
    const std::string failure =
        MessageOf<EComIO>([&] { count = std::to_string(port_.WaitForLastIO()); });
    outcomes.push_back(count.empty() ? failure : count);
  }
  const std::string noRoom = "Operation failed: " + std::to_string(ENOSPC);
  // Newest first: F7 and F6 without room, F5 and F4 with 2, an empty write, F3 with 2, the other
  // empty write, F10 with 3, then F8, F2 and F1 with 2.
  EXPECT_THAT(outcomes, ElementsAre(noRoom, noRoom, "2", "2", "0", "2", "0", "3", "2", "2", "2"));
  EXPECT_EQ(port_.WaitForLastIO(), -2);
}

TEST_F(ScriptedPortTest, PurgesAndStatusUseTheirFlagsAndMessages) {
  port_.Open();
  port_.PurgeIn();
  port_.PurgeOut();
  // By the Windows flag values, 0x000A is abort reads 0x0002 + clear input 0x0008, and 0x0005 is
  // abort writes 0x0001 + clear output 0x0004.
  EXPECT_THAT(script_->purges, ElementsAre(0x000Au, 0x0005u));
  EXPECT_EQ(port_.InQue(), 42);
  script_->purge = EIO;
  // The script fills in 42 even when it fails, so InQue has to heed the error and not answer the
  // count.
  script_->clearCommError = ENXIO;
  EXPECT_EQ(MessageOf<EComPurge>([&] { port_.PurgeIn(); }), "Unable to purge com: 5");
  EXPECT_EQ(MessageOf<EComPurge>([&] { port_.PurgeOut(); }), "Unable to purge com: 5");
  EXPECT_EQ(MessageOf<EComStatus>([&] { port_.InQue(); }), "Unable to read com status: 6");
}

}  // namespace
}  // namespace comms
