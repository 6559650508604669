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
  TNotifyEvent TComPort::*handler;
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

TComThread::TComThread(TComPort* port) : OwnerPort(port) {
  OwnerPort->device_->SetCommMask(DeviceMask(OwnerPort->Events()));
  Resume();
}

TComThread::~TComThread() {
  SignalStop();
  WaitFor();
}

void TComThread::SignalStop() {
  StopEvent.Set();
}

void TComThread::Execute() {
  TSerialDevice& device = *OwnerPort->device_;
  TSyncEvent waitEnded(true);
  TOverlapped op;
  op.Event = &waitEnded;
  std::exception_ptr failure;
  try {
    WaitAndDispatch(device, op, waitEnded);
  } catch (...) {
    // A handler or InQue raised during a dispatch. It is reported on the main thread once
    // the worker has finished; the worker still ends its wait and purges.
    failure = std::current_exception();
  }
  // The last wait may still be outstanding: end it before the block it writes into is gone.
  device.CancelIoEx(op);
  waitEnded.Wait();
  FinalPurges();
  if (failure) std::rethrow_exception(failure);
}

void TComThread::WaitAndDispatch(TSerialDevice& device, TOverlapped& op,
                                 const TSyncEvent& waitEnded) {
  for (;;) {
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
    Synchronize([this] { DispatchEvents(); });
  }
}

void TComThread::DispatchEvents() {
  TComPort& port = *OwnerPort;
  if ((EventMask & kEvRxChar) != 0 && port.OnRxChar) port.OnRxChar(&port, port.InQue());
  for (const TNotification& notification : kNotifications) {
    const TNotifyEvent& handler = port.*notification.handler;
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
