// The event thread on a scripted device: what a pseudo-terminal cannot produce, and the
// waits a device refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "MainThread.h"
#include "ScriptedDevice.h"
#include "comms/ComPort.h"
#include "comms/ComThread.h"

namespace comms {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Each test fills in the script, opens port_ on it and then checks what the script, the probe or
// log_ recorded. The script is shared by the test, the port and the port's worker, so what the
// worker may be using at that moment is read through Locked.
class ScriptedThreadTest : public testing::Test {
 protected:
  ScriptedThreadTest() : port_(ScriptedOpener(script_)) {}

  // Returns a copy taken under the script's lock, so a matcher can go through a vector while the
  // worker appends to the original.
  template <typename T>
  T Locked(T TDeviceScript::*field) {
    std::lock_guard guard(script_->lock);
    return (*script_).*field;
  }

  // What handlers touch is declared before the port, whose destructor may still run them.
  TMainThreadProbe probe_;
  std::shared_ptr<TDeviceScript> script_ = std::make_shared<TDeviceScript>();
  std::vector<std::string> log_;
  TComPort port_;
};

TEST_F(ScriptedThreadTest, TheDeviceMaskFollowsTheFlagTable) {
  // 0x05FF is bits 0 to 8 plus bit 10: ten bits for the ten events, with bit 9 left clear.
  const struct {
    TEvents events;
    uint32_t mask;
  } cases[] = {{kAllEvents, 0x05FF},
               {EventBit(evError), kEvErr},
               {EventBit(evTxEmpty), kEvTxEmpty},
               {EventBit(evRxFlag), kEvRxFlag},
               {EventBit(evRx80Full) | EventBit(evRing), kEvRx80Full | kEvRing}};
  for (const auto& c : cases) {
    EXPECT_EQ(TComThread::DeviceMask(c.events), c.mask);
    // The mask is checked twice, as computed and as the device received it. Each round opens the
    // port again and adds a mask to the record, hence back().
    port_.SetEvents(c.events);
    port_.Open();
    EXPECT_EQ(Locked(&TDeviceScript::commMasks).back(), c.mask);
    port_.Close();
  }
}

// With no thread to purge on its way out, the close itself drops the output the line has not
// taken, or a real UART held by flow control would keep the close waiting 30 s.
TEST_F(ScriptedThreadTest, WithoutEventsNoThreadRunsAndTheCloseDropsTheUnsentOutput) {
  port_.SetEvents(0);
  port_.Open();
  EXPECT_THAT(Locked(&TDeviceScript::purges), IsEmpty());
  // The purge is still attempted and recorded, but its failure must not keep Close from finishing.
  script_->purge = EIO;
  port_.Close();
  EXPECT_FALSE(port_.Connected());
  EXPECT_THAT(Locked(&TDeviceScript::commMasks), IsEmpty());
  EXPECT_EQ(Locked(&TDeviceScript::waits), 0);
  EXPECT_THAT(Locked(&TDeviceScript::purges), ElementsAre(kPurgeTxClear));
}

TEST_F(ScriptedThreadTest, AllTenFlagsRunInTheFixedOrder) {
  script_->eventMasks = {0x05FF};
  port_.OnRxChar = [&](TComPort*, int32_t inQue) {
    log_.push_back("RxChar " + std::to_string(inQue));
  };
  // RxFlag is assigned after RLSD and Error here but expected before both, so a dispatch that
  // followed the order of assignment would fail.
  const std::pair<TNotifyHandler TComPort::*, const char*> handlers[] = {
      {&TComPort::OnTxEmpty, "TxEmpty"},  {&TComPort::OnBreak, "Break"},
      {&TComPort::OnRing, "Ring"},        {&TComPort::OnCTS, "CTS"},
      {&TComPort::OnDSR, "DSR"},          {&TComPort::OnRLSD, "RLSD"},
      {&TComPort::OnError, "Error"},      {&TComPort::OnRxFlag, "RxFlag"},
      {&TComPort::OnRx80Full, "Rx80Full"}};
  for (const auto& [handler, name] : handlers) {
    // The handlers run after this loop has ended, so each keeps its own copy of the name.
    port_.*handler = [this, name = std::string(name)](TComPort*) { log_.push_back(name); };
  }
  port_.Open();
  EXPECT_TRUE(RunRequestsUntil([&] { return log_.size() == 10; }));
  EXPECT_THAT(log_, ElementsAre("RxChar 42", "TxEmpty", "Break", "Ring", "CTS", "DSR", "RxFlag",
                                "RLSD", "Error", "Rx80Full"));
  // All ten flags came from one wait, so they share a single trip to the main thread.
  EXPECT_EQ(probe_.Requests(), 1);
}

TEST_F(ScriptedThreadTest, UnassignedHandlersRunNothingAndLeaveTheStatusUnread) {
  // Two waits: the first ends with two events that nobody handles, the second with the one that
  // has a handler.
  script_->eventMasks = {kEvRxChar | kEvTxEmpty, kEvBreak};
  port_.OnBreak = [&](TComPort*) { log_.push_back("Break"); };
  port_.Open();
  EXPECT_TRUE(RunRequestsUntil([&] { return !log_.empty(); }));
  EXPECT_THAT(log_, ElementsAre("Break"));
  // The status is read for the count that OnRxChar receives; without that handler there is no
  // reason to read it.
  EXPECT_EQ(Locked(&TDeviceScript::statusReads), 0);
  // A wait whose events have no handler did not even ask the main thread.
  EXPECT_EQ(probe_.Requests(), 1);
}

TEST_F(ScriptedThreadTest, RemovingAHandlerStopsTheTripsAndAssigningOneResumesThem) {
  port_.OnRxChar = [&](TComPort*, int32_t inQue) {
    log_.push_back("RxChar " + std::to_string(inQue));
  };
  port_.Open();
  script_->Feed(kEvRxChar);
  ASSERT_TRUE(RunRequestsUntil([&] { return log_.size() == 1; }));
  port_.OnRxChar = nullptr;
  // OnRxChar is gone and OnBreak does not answer an arrival, so this event adds nothing to the
  // log. Three feeds therefore make two requests.
  script_->Feed(kEvRxChar);
  port_.OnBreak = [&](TComPort*) { log_.push_back("Break"); };
  script_->Feed(kEvBreak);
  EXPECT_TRUE(RunRequestsUntil([&] { return log_.size() == 2; }));
  EXPECT_THAT(log_, ElementsAre("RxChar 42", "Break"));
  EXPECT_EQ(probe_.Requests(), 2);
}

TEST_F(ScriptedThreadTest, AStopAndALineEventTogetherGiveNoDispatch) {
  script_->eventMasks = {kEvTxEmpty};
  script_->holdWaits = true;
  port_.OnTxEmpty = [&](TComPort*) { log_.push_back("TxEmpty"); };
  port_.Open();
  // The worker must already be inside the held wait; otherwise Close could stop it before there
  // was a wait to release, and the case would go untested.
  ASSERT_TRUE(WaitUntil([&] { return Locked(&TDeviceScript::waits) == 1; }));
  // Close serves this request while it waits for the worker, after it signalled the stop: the
  // wait then ends with the stop already set.
  platform::Queue([this] { script_->ReleaseWaits(); });
  port_.Close();
  EXPECT_THAT(log_, IsEmpty());
  EXPECT_THAT(Locked(&TDeviceScript::purges), ElementsAre(0x000Au, 0x0005u));
}

TEST_F(ScriptedThreadTest, CloseAbortsTheWritesBeforeItStopsTheThread) {
  // The write stays pending, which gives Close something to abort.
  script_->write = kIoPending;
  port_.Open();
  port_.WriteStr("F1", false);
  port_.Close();
  // Purge 10 and Purge 5 are the values 0x000A and 0x0005 that other tests compare in hexadecimal.
  EXPECT_THAT(Locked(&TDeviceScript::sequence), ElementsAre("CancelIo", "Purge 10", "Purge 5"));
}

TEST_F(ScriptedThreadTest, AFailingAbortLeavesTheThreadRunning) {
  script_->write = kIoPending;
  script_->cancelIo = EIO;
  port_.OnTxEmpty = [&](TComPort*) { log_.push_back("TxEmpty"); };
  port_.Open();
  port_.WriteStr("F1", false);
  // The abort comes first in Close, so when it fails the stop has not been signalled: the event
  // fed next is still dispatched and nothing has been purged.
  EXPECT_THROW(port_.Close(), EComIO);
  script_->Feed(kEvTxEmpty);
  EXPECT_TRUE(RunRequestsUntil([&] { return !log_.empty(); }));
  EXPECT_THAT(Locked(&TDeviceScript::purges), IsEmpty());
  // The test leaves cancelIo as it set it, yet this second Close must get through to both purges.
  port_.Close();
  EXPECT_THAT(Locked(&TDeviceScript::purges), ElementsAre(0x000Au, 0x0005u));
}

TEST_F(ScriptedThreadTest, AHandlerThatClosesOrReopensItsPortRaisesInsteadOfFreezing) {
  script_->eventMasks = {kEvTxEmpty};
  port_.OnTxEmpty = [&](TComPort* sender) {
    // Close would wait for the worker while the worker waits for this very handler, so neither
    // could go on. Both calls must raise instead, and catching inside the loop lets the second one
    // be tried too.
    for (void (TComPort::*call)() : {&TComPort::Close, &TComPort::Open}) {
      try {
        (sender->*call)();
      } catch (const std::logic_error& e) {
        log_.push_back(e.what());
      }
    }
  };
  port_.Open();
  EXPECT_TRUE(RunRequestsUntil([&] { return log_.size() == 2; }));
  EXPECT_THAT(log_, ElementsAre(testing::HasSubstr("by its own handler"),
                                testing::HasSubstr("by its own handler")));
  EXPECT_TRUE(port_.Connected());
}

TEST_F(ScriptedThreadTest, AHandlerThatClosesItsPortWhileCloseWaitsRaisesToo) {
  script_->eventMasks = {kEvTxEmpty};
  port_.OnTxEmpty = [&](TComPort* sender) {
    try {
      sender->Close();
    } catch (const std::logic_error& e) {
      log_.push_back(e.what());
    }
  };
  port_.Open();
  // WaitUntil, unlike RunRequestsUntil, leaves the request queued, so the handler first runs
  // inside the Close below.
  ASSERT_TRUE(WaitUntil([&] { return probe_.Requests() == 1; }));
  port_.Close();  // runs the dispatch requested before it
  EXPECT_THAT(log_, ElementsAre(testing::HasSubstr("by its own handler")));
  // Only the inner call is refused; the outer Close completes.
  EXPECT_FALSE(port_.Connected());
  EXPECT_TRUE(script_->closed);
}

TEST_F(ScriptedThreadTest, AHandlerThatDestroysItsPortStopsTheProgramWithTheReason) {
  // The threadsafe style runs the test afresh in a new process instead of just forking one that
  // may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The port is a separate one on the heap because its handler deletes it. The predicate is never
  // true, so only the delete can end the child early, and the pattern is matched against its
  // stderr.
  EXPECT_DEATH(
      {
        script_->eventMasks = {kEvTxEmpty};
        auto* port = new TComPort(ScriptedOpener(script_));
        port->OnTxEmpty = [port](TComPort*) { delete port; };
        port->Open();
        RunRequestsUntil([] { return false; });
      },
      "by its own handler");
}

TEST_F(ScriptedThreadTest, ThePurgesAreTheWorkersLastActsAndTheirFailureIsNotReported) {
  port_.Open();
  script_->purge = EIO;
  port_.Close();
  // Runs whatever is still queued for the main thread, so that a late report would be seen by the
  // check below.
  platform::CheckSynchronize();
  EXPECT_THAT(Locked(&TDeviceScript::purges), ElementsAre(0x000Au, 0x0005u));
  EXPECT_THAT(probe_.Reports(), IsEmpty());
  EXPECT_TRUE(script_->closed);
}

TEST_F(ScriptedThreadTest, AFailingReceiveCountIsReportedAndTheWorkerStillPurges) {
  script_->eventMasks = {kEvRxChar};
  // The wait succeeds but reading the count fails, so the handler must be skipped rather than
  // given a made-up number.
  script_->clearCommError = EIO;
  port_.OnRxChar = [](TComPort*, int32_t) { FAIL() << "ran without a count"; };
  port_.Open();
  EXPECT_TRUE(RunRequestsUntil([&] { return !probe_.Reports().empty(); }));
  // The 5 is the value of EIO.
  EXPECT_THAT(probe_.Reports(), ElementsAre("Unable to read com status: 5"));
  port_.Close();
  EXPECT_THAT(Locked(&TDeviceScript::purges), ElementsAre(0x000Au, 0x0005u));
}

TEST_F(ScriptedThreadTest, AWaitRefusedAtOnceDoesNotTurnTheLoop) {
  script_->waitCommEvent = EIO;
  port_.OnError = [](TComPort*) {};
  port_.Open();
  ASSERT_TRUE(WaitUntil([&] { return Locked(&TDeviceScript::waits) == 1; }));
  port_.Close();
  // Read after Close has ended the worker, so the count is final; a loop that retried the refused
  // wait would have pushed it past 1.
  EXPECT_EQ(Locked(&TDeviceScript::waits), 1);
  EXPECT_THAT(Locked(&TDeviceScript::purges), ElementsAre(0x000Au, 0x0005u));
}

// After a dispatch the main thread starts the next wait; one the device refuses there is
// tried once more by the worker, which then only waits for the stop.
TEST_F(ScriptedThreadTest, AWaitRefusedAfterADispatchDoesNotTurnTheLoop) {
  script_->eventMasks = {kEvTxEmpty};
  port_.OnTxEmpty = [&](TComPort*) {
    // The handler runs on the main thread while the script is shared with the worker, so the
    // change is made under the lock.
    std::lock_guard guard(script_->lock);
    script_->waitCommEvent = EIO;
    log_.push_back("TxEmpty");
  };
  port_.Open();
  ASSERT_TRUE(RunRequestsUntil([&] { return !log_.empty(); }));
  // Wait 1 reports TxEmpty, wait 2 is the main thread's and is refused, wait 3 is the worker's
  // single retry. At least 3 is accepted here because a spinning loop could run past 3 between two
  // looks; the exact count is checked after Close.
  ASSERT_TRUE(WaitUntil([&] { return Locked(&TDeviceScript::waits) >= 3; }));
  port_.Close();
  EXPECT_EQ(Locked(&TDeviceScript::waits), 3);
  EXPECT_THAT(log_, ElementsAre("TxEmpty"));
  EXPECT_THAT(Locked(&TDeviceScript::purges), ElementsAre(0x000Au, 0x0005u));
}

TEST_F(ScriptedThreadTest, ADispatchRequestedBeforeCloseStillRunsDuringIt) {
  script_->eventMasks = {kEvTxEmpty};
  port_.OnTxEmpty = [&](TComPort* sender) {
    // Records whether the port still counts as connected when Close runs the pending dispatch.
    log_.push_back(sender->Connected() ? "TxEmpty while connected" : "TxEmpty after close");
  };
  port_.Open();
  ASSERT_TRUE(WaitUntil([&] { return probe_.Requests() == 1; }));
  port_.Close();
  EXPECT_THAT(log_, ElementsAre("TxEmpty while connected"));
}

TEST_F(ScriptedThreadTest, APortWhoseCloseFailsAtDestructionIsReportedAndStillClosed) {
  script_->write = kIoPending;
  script_->cancelIo = EIO;
  auto port = std::make_unique<TComPort>(ScriptedOpener(script_));
  port->Open();
  port->WriteStr("F1", false);
  // A destructor cannot usefully throw, so the failure that Close raises elsewhere arrives as a
  // report, and the purges and the closing of the device still follow.
  port.reset();
  EXPECT_THAT(probe_.Reports(), ElementsAre("Cannot abort operation: 5"));
  EXPECT_THAT(Locked(&TDeviceScript::purges), ElementsAre(0x000Au, 0x0005u));
  EXPECT_TRUE(script_->closed);
}

}  // namespace
}  // namespace comms
