#include "comms/ComThread.h"

#include <array>
#include <exception>

#include "comms/ComPort.h"

namespace comms {
namespace {

// The flag order is not the ordinal order of TEvent.
constexpr std::array<uint32_t, 10> kFlagOfEvent = {kEvRxChar, kEvTxEmpty, kEvRxFlag, kEvRing,
                                                   kEvBreak,  kEvCts,     kEvDsr,    kEvErr,
                                                   kEvRlsd,   kEvRx80Full};

// The order in which one dispatch runs the plain notifications, after OnRxChar.
struct TNotification {
  uint32_t flag;
  TNotifyHandler TComPort::*handler;
};
constexpr std::array<TNotification, 9> kNotifications = {{{kEvTxEmpty, &TComPort::OnTxEmpty},
                                                          {kEvBreak, &TComPort::OnBreak},
                                                          {kEvRing, &TComPort::OnRing},
                                                          {kEvCts, &TComPort::OnCTS},
                                                          {kEvDsr, &TComPort::OnDSR},
                                                          {kEvRxFlag, &TComPort::OnRxFlag},
                                                          {kEvRlsd, &TComPort::OnRLSD},
                                                          {kEvErr, &TComPort::OnError},
                                                          {kEvRx80Full, &TComPort::OnRx80Full}}};

}  // namespace

uint32_t TComThread::DeviceMask(TEvents events) {
  uint32_t mask = 0;
  for (size_t event = 0; event < kFlagOfEvent.size(); ++event) {
    if ((events & EventBit(static_cast<TEvent>(event))) != 0) mask |= kFlagOfEvent[event];
  }
  return mask;
}

TComThread::TComThread(TComPort* port) : OwnerPort(port), mask_(DeviceMask(port->Events())) {
  OwnerPort->device_->SetCommMask(mask_);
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
  return (OwnerPort->handledFlags_ & mask_) != 0;
}

void TComThread::Execute() {
  TSerialDevice& device = *OwnerPort->device_;
  TSyncEvent waitEnded(true);
  TOverlapped op;
  op.Event = &waitEnded;
  WaitAndDispatch(device, op, waitEnded);
  // The last wait may still be outstanding: end it before the block it writes into is gone.
  device.CancelIoEx(op);
  waitEnded.Wait();
  FinalPurges();
}

void TComThread::WaitAndDispatch(TSerialDevice& device, TOverlapped& op,
                                 const TSyncEvent& waitEnded) {
  for (;;) {
    // While no selected event has a handler, nobody could see a wait end: the worker does not
    // wait on the device (which keeps what happens meanwhile for the next wait) until a
    // handler is assigned.
    handlersChanged_.Reset();
    if (!Listened()) {
      if (TSyncEvent::WaitForAny({&StopEvent, &handlersChanged_}) == 0) return;
      continue;
    }
    const int started = device.WaitCommEvent(EventMask, op);
    if (started != 0 && started != kIoPending) {
      // The device refuses to wait (it has gone): no event can come any more. Wait for the
      // stop alone rather than turn round without blocking.
      StopEvent.Wait();
      return;
    }
    if (TSyncEvent::WaitForAny({&StopEvent, &waitEnded}) != 1) return;
    uint32_t count = 0;
    if (GetOverlappedResult(op, count) != 0) continue;
    // Events without a handler would run nothing: no trip to the main thread for them.
    if ((EventMask & OwnerPort->handledFlags_) != 0) Dispatch();
  }
}

void TComThread::Dispatch() {
  try {
    Synchronize([this] { DispatchEvents(); });
  } catch (...) {
    // A handler or InQue raised. The failure goes to the application's report on the main
    // thread, and the port goes on working: its writes and its later events are untouched.
    platform::Queue([failure = std::current_exception()] { std::rethrow_exception(failure); });
  }
}

void TComThread::DispatchEvents() {
  dispatching_ = true;
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{dispatching_};
  TComPort& port = *OwnerPort;
  if ((EventMask & kEvRxChar) != 0 && port.OnRxChar) port.OnRxChar(&port, port.InQue());
  for (const TNotification& notification : kNotifications) {
    const TNotifyHandler& handler = port.*notification.handler;
    if ((EventMask & notification.flag) != 0 && handler) handler(&port);
  }
}

// A purge can only fail here because the device has gone; the port is being closed, so
// there is nobody to tell.
void TComThread::FinalPurges() {
  try {
    OwnerPort->PurgeIn();
  } catch (const EComPurge&) {
  }
  try {
    OwnerPort->PurgeOut();
  } catch (const EComPurge&) {
  }
}

}  // namespace comms
