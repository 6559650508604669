#include "comms/ComThread.h"

#include <array>
#include <exception>
#include <utility>

namespace comms {
namespace {

// The flag order is not the ordinal order of TEvent.
constexpr std::array<uint32_t, 10> kFlagOfEvent = {kEvRxChar, kEvTxEmpty, kEvRxFlag, kEvRing,
                                                   kEvBreak,  kEvCts,     kEvDsr,    kEvErr,
                                                   kEvRlsd,   kEvRx80Full};

}  // namespace

uint32_t TComThread::DeviceMask(TEvents events) {
  uint32_t mask = 0;
  for (size_t event = 0; event < kFlagOfEvent.size(); ++event) {
    if ((events & EventBit(static_cast<TEvent>(event))) != 0) mask |= kFlagOfEvent[event];
  }
  return mask;
}

TComThread::TComThread(TPortLinks links)
    : port_(std::move(links)), mask_(DeviceMask(port_.Events)) {
  wait_.Event = &waitEnded_;
  wait_.Sink = this;
  port_.Device.SetCommMask(mask_);
  Resume();
}

TComThread::~TComThread() {
  Stop();
}

void TComThread::Stop() {
  SignalStop();
  WaitFor();
}

void TComThread::SignalStop() {
  StopEvent.Set();
}

void TComThread::HandlersChanged() {
  handlersChanged_.Set();
}

bool TComThread::Listened() const {
  return (port_.HandledFlags & mask_) != 0;
}

void TComThread::Execute() {
  if (!WaitWhileRunning()) {
    // The turn is elsewhere: with the device, whose wait the cancel ends (the end hands the
    // turn back), or with a dispatch still to run, which hands it back when Close runs it.
    // Either way the wait's block and this object are left alone from then on.
    port_.Device.CancelIoEx(wait_);
    workersTurn_.Wait();
  }
  port_.Purge();
}

// The worker's share of the waits, until the stop. Answers whether the worker holds the turn
// as it returns.
bool TComThread::WaitWhileRunning() {
  for (;;) {
    // While no selected event has a handler, nobody could see a wait end: the worker does not
    // wait on the device (which keeps what happens meanwhile for the next wait) until a
    // handler is assigned.
    handlersChanged_.Reset();
    if (!Listened()) {
      if (TSyncEvent::WaitForAny({&StopEvent, &handlersChanged_}) == 0) return true;
      continue;
    }
    if (!StartWait()) {
      // The device refuses to wait (it has gone): no event can come any more. Wait for the
      // stop alone rather than turn round without blocking.
      StopEvent.Wait();
      return true;
    }
    if (TSyncEvent::WaitForAny({&StopEvent, &workersTurn_}) == 0) return false;
    workersTurn_.Reset();
  }
}

// Starts the next wait on the device; false when the device refuses it. A wait that starts
// ends in Completed, at once or later.
bool TComThread::StartWait() {
  const int started = port_.Device.WaitCommEvent(EventMask, wait_);
  return started == 0 || started == kIoPending;
}

// On the thread that ended the wait: hands the turn on, as its last touch of this object.
void TComThread::Completed(const TOverlapped& op) {
  // A stop and a line event together give no dispatch; events without a handler would run
  // nothing, so they make no trip to the main thread.
  if (!StopEvent.IsSet() && op.Error == 0 && (EventMask & port_.HandledFlags) != 0) {
    platform::Queue([this] { DispatchCompleted(); });
  } else {
    workersTurn_.Set();
  }
}

// On the main thread, with the turn: the dispatch that the ended wait asked for, then the
// next wait. A wait the device refuses goes to the worker, which then waits for the stop.
void TComThread::DispatchCompleted() {
  std::exception_ptr failure;
  try {
    DispatchEvents();
  } catch (...) {
    failure = std::current_exception();
  }
  if (StopEvent.IsSet() || !Listened() || !StartWait()) workersTurn_.Set();
  // A handler or InQue raised. The failure goes to the application's report, and the port
  // goes on working: its writes and its later events are untouched.
  platform::HandleApplicationException(failure);
}

void TComThread::DispatchEvents() {
  dispatching_ = true;
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{dispatching_};
  port_.Dispatch(EventMask);
}

}  // namespace comms
