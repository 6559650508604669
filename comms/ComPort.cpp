#include "comms/ComPort.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <utility>

#include "comms/ComThread.h"
#include "platform/Thread.h"

namespace comms {
namespace {

std::string ErrorText(int error) {
  return std::to_string(error);
}

uint32_t TimeoutBits(int32_t value) {
  return static_cast<uint32_t>(value);
}

// Closing, reopening or destroying a port from its own handler would wait for the event
// thread, which waits for that handler to return.
constexpr char kOwnHandler[] = "A port cannot be closed, opened or destroyed by its own handler";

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

// It owns its completion event and its copy of the bytes, which the device reads until the
// write has ended.
struct TComPort::TPendingWrite {
  explicit TPendingWrite(const std::string& text) : Data(text) { Overlapped.Event = &Event; }

  // Once the device has ended the write, its outcome is final and the device no longer
  // touches the record.
  bool Ended() const { return Event.IsSet(); }
  bool EndedAlike(const TPendingWrite& other) const {
    return Overlapped.Error == other.Overlapped.Error && Overlapped.Count == other.Overlapped.Count;
  }

  TSyncEvent Event;
  TOverlapped Overlapped;
  std::string Data;
  // The more recent writes folded into this one, which ended as it did: a wait takes each of
  // them before the record itself.
  uint32_t Repeats = 0;
};

TComPort::TPendingWrites::~TPendingWrites() {
  while (!IsEmpty()) Pop();
}

void TComPort::TPendingWrites::Push(std::unique_ptr<TPendingWrite> record) {
  FoldEnded();
  Put(std::move(record));
}

void TComPort::TPendingWrites::Put(std::unique_ptr<TPendingWrite> record) {
  stack_.Push(record.get());
  record.release();  // the stack holds it now, until Pop gives it its owner back
}

void TComPort::TPendingWrites::FoldEnded() {
  if (IsEmpty()) return;
  std::unique_ptr<TPendingWrite> top = Pop();
  while (top->Ended() && !IsEmpty()) {
    std::unique_ptr<TPendingWrite> below = Pop();
    if (!below->Ended() || !below->EndedAlike(*top)) {
      Put(std::move(below));
      break;
    }
    below->Repeats += top->Repeats + 1;
    top = std::move(below);
  }
  Put(std::move(top));
}

std::unique_ptr<TComPort::TPendingWrite> TComPort::TPendingWrites::Pop() {
  return std::unique_ptr<TPendingWrite>(static_cast<TPendingWrite*>(stack_.Pop()));
}

TComPort::TComPort() : TComPort(&OpenSerialDevice) {}

TComPort::TComPort(TDeviceOpener opener)
    : opener_(std::move(opener)), devicePaths_(&DefaultDevicePath) {}

TComPort::~TComPort() {
  if (InOwnDispatch()) {
    // No caller can take an exception from here, and going on would free the port under the
    // handler that still runs: stop with the reason rather than freeze or corrupt.
    std::fprintf(stderr, "%s\n", kOwnHandler);
    std::abort();
  }
  try {
    Close();
  } catch (...) {
    // A port being destroyed has no caller left to raise to: the failure goes to the
    // application's report, and the thread stops and the device closes all the same.
    platform::HandleApplicationException(std::current_exception());
    eventThread_.reset();
  }
}

void TComPort::SetDataBits(uint8_t value) {
  if (value > 8) value = 8;
  if (value < 5) value = 5;
  dataBits_ = value;
}

std::string TComPort::PortName() const {
  return comms::PortName(port_);
}

void TComPort::Open() {
  Close();
  OpenDevice();
  try {
    ApplySettings();
    // With no event selected no thread runs and the device's event mask is left alone.
    if (events_ != 0) {
      eventThread_ = std::make_unique<TComThread>(TComThread::TPortLinks{
          *device_, events_, handledFlags_, [this](uint32_t events) { DispatchEvents(events); },
          [this] { PurgeAsClosing(); }});
    }
  } catch (...) {
    // Whatever failed, do not keep a device that is locked against others but unusable to us.
    CloseDevice();
    throw;
  }
  connected_ = true;
  WatchLine();
  if (OnOpen) OnOpen(this);
}

void TComPort::Close() {
  if (InOwnDispatch()) throw std::logic_error(kOwnHandler);
  if (!connected_) return;
  AbortAllIO();
  // A loss report still on its way belongs to this open; the stop below runs such reports.
  openSession_.reset();
  // Stopped while still held, so that a handler run by a dispatch during the stop is known to
  // be inside its own port's dispatch.
  if (eventThread_) {
    eventThread_->Stop();
  } else {
    DropUnsentOutput();
  }
  eventThread_.reset();
  CloseDevice();
  connected_ = false;
  lineLost_ = false;
  if (OnClose) OnClose(this);
}

// The device tells of the loss on its own thread; the port's user hears of it on the main
// thread, as of every other line event.
void TComPort::WatchLine() {
  openSession_ = std::make_shared<TComPort*>(this);
  device_->WatchLineLoss([session = std::weak_ptr<TComPort*>(openSession_)](int) {
    platform::Queue([session] {
      if (const auto port = session.lock()) (*port)->LineWentAway();
    });
  });
}

void TComPort::LineWentAway() {
  lineLost_ = true;
  if (OnLineLost) OnLineLost(this);
}

void TComPort::HandlerAssigned(uint32_t flag, bool assigned) {
  if (flag == 0) return;
  if (assigned) {
    handledFlags_ |= flag;
  } else {
    handledFlags_ &= ~flag;
  }
  if (eventThread_) eventThread_->HandlersChanged();
}

bool TComPort::InOwnDispatch() const {
  return eventThread_ && eventThread_->Dispatching();
}

void TComPort::DispatchEvents(uint32_t events) {
  if ((events & kEvRxChar) != 0 && OnRxChar) OnRxChar(this, InQue());
  for (const TNotification& notification : kNotifications) {
    const TNotifyHandler& handler = this->*notification.handler;
    if ((events & notification.flag) != 0 && handler) handler(this);
  }
}

// A purge can only fail here because the device has gone; the port is being closed, so
// there is nobody to tell.
void TComPort::PurgeAsClosing() {
  try {
    PurgeIn();
  } catch (const EComPurge&) {
  }
  try {
    PurgeOut();
  } catch (const EComPurge&) {
  }
}

void TComPort::OpenDevice() {
  int error = 0;
  device_ = opener_(devicePaths_(port_), error);
  if (!device_) throw EComHandle("Unable to open com port: " + ErrorText(error));
}

void TComPort::ApplySettings() {
  auto check = [](int error) {
    if (error != 0) throw EComState("Unable to set com state: " + ErrorText(error));
  };
  check(device_->SetupComm(readBufSize_, writeBufSize_));
  check(device_->SetCommState(
      BuildDcb(baudRate_, parity_, stopBits_, dataBits_, flowControl_, writeBufSize_)));
  TCommTimeouts timeouts{};
  check(device_->GetCommTimeouts(timeouts));
  timeouts.ReadIntervalTimeout = TimeoutBits(timeouts_.RdIntervalTO);
  timeouts.ReadTotalTimeoutMultiplier = TimeoutBits(timeouts_.RdTotalTOMultiplier);
  timeouts.ReadTotalTimeoutConstant = TimeoutBits(timeouts_.RdTotalTOConstant);
  timeouts.WriteTotalTimeoutMultiplier = TimeoutBits(timeouts_.WrTotalTOMultiplier);
  timeouts.WriteTotalTimeoutConstant = TimeoutBits(timeouts_.WrTotalTOConstant);
  check(device_->SetCommTimeouts(timeouts));
}

// An event thread purges both buffers as it stops; without one, what the line has not taken
// yet would stay behind, and on a line held by flow control the system's close waits its
// closing time (30 s on Linux) for it. Nobody can send it any more, so it goes. A device that
// refuses has gone, and closing it is all there is left to do.
void TComPort::DropUnsentOutput() {
  device_->Purge(kPurgeTxClear);
}

void TComPort::CloseDevice() {
  device_.reset();
}

void TComPort::ReleaseTopRecord() {
  pendingWrites_.Pop();
}

int32_t TComPort::WriteStr(const std::string& text, bool wait) {
  auto owned = std::make_unique<TPendingWrite>(text);
  TPendingWrite* record = owned.get();  // stays valid while the stack holds it
  pendingWrites_.Push(std::move(owned));
  const int error =
      device_ ? device_->Write(record->Data.data(), static_cast<uint32_t>(record->Data.size()),
                               record->Overlapped)
              : kErrorNoDevice;
  if (error == 0) {
    const auto count = static_cast<int32_t>(record->Overlapped.Count);
    if (wait) ReleaseTopRecord();
    return count;
  }
  if (error == kIoPending) return wait ? WaitForLastIO() : -1;
  ReleaseTopRecord();
  throw EComIO("Operation failed: " + ErrorText(error));
}

int32_t TComPort::WaitForLastIO() {
  if (!IsPending()) return -2;
  std::unique_ptr<TPendingWrite> record = pendingWrites_.Pop();
  record->Event.Wait();
  uint32_t count = 0;
  const int error = GetOverlappedResult(record->Overlapped, count);
  if (record->Repeats > 0) {
    // This wait took the most recent write of a run: the record stays for the others.
    --record->Repeats;
    pendingWrites_.Push(std::move(record));
  }
  if (error != 0) throw EComIO("Operation failed: " + ErrorText(error));
  return static_cast<int32_t>(count);
}

void TComPort::AbortAllIO() {
  if (!IsPending()) return;
  const int error = device_ ? device_->CancelIo() : kErrorNoDevice;
  while (!pendingWrites_.IsEmpty()) {
    pendingWrites_.Pop()->Event.Wait();
  }
  if (error != 0) throw EComIO("Cannot abort operation: " + ErrorText(error));
}

void TComPort::Purge(uint32_t flags) {
  const int error = device_ ? device_->Purge(flags) : kErrorNoDevice;
  if (error != 0) throw EComPurge("Unable to purge com: " + ErrorText(error));
}

void TComPort::PurgeIn() {
  Purge(kPurgeRxAbort | kPurgeRxClear);
}

void TComPort::PurgeOut() {
  Purge(kPurgeTxAbort | kPurgeTxClear);
}

int32_t TComPort::InQue() {
  uint32_t errors = 0;
  int32_t inQueue = 0;
  const int error = device_ ? device_->ClearCommError(errors, inQueue) : kErrorNoDevice;
  if (error != 0) throw EComStatus("Unable to read com status: " + ErrorText(error));
  return inQueue;
}

}  // namespace comms
