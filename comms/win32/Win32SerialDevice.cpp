#include "comms/win32/Win32SerialDevice.h"

#include <utility>

#include "comms/win32/HangUp.h"
#include "platform/win32/WideText.h"

namespace comms {
namespace {

// A call's answer: 0, or the system's code for the failure that it reported.
int Outcome(BOOL succeeded) {
  return succeeded ? 0 : static_cast<int>(::GetLastError());
}

// "COM12" names a device only in the device namespace: a plain name is looked for there,
// since ports above COM9 are not reachable otherwise. A path already in some namespace
// ("\\.\COM5", "\\?\...") is kept as it is. Paths are the system's 8-bit text, as the
// settings store reads them.
std::wstring DeviceName(const std::string& path) {
  const std::wstring wide = platform::Widen(path);
  return wide.starts_with(L"\\\\") ? wide : L"\\\\.\\" + wide;
}

unsigned FlagBit(const TDcb& dcb, uint32_t flag) {
  return (dcb.Flags & flag) != 0 ? 1u : 0u;
}

// Our control block has the system's layout; it is still copied field by field, so that the
// compiler, not an assumption about bit-field order, places the system's flags.
DCB SystemDcb(const TDcb& dcb) {
  DCB system{};
  system.DCBlength = sizeof(DCB);
  system.BaudRate = dcb.BaudRate;
  system.fBinary = FlagBit(dcb, kDcbBinary);
  system.fParity = FlagBit(dcb, kDcbParity);
  system.fOutxCtsFlow = FlagBit(dcb, kDcbOutxCtsFlow);
  system.fOutxDsrFlow = FlagBit(dcb, kDcbOutxDsrFlow);
  system.fDtrControl = DtrControl(dcb);
  system.fDsrSensitivity = FlagBit(dcb, kDcbDsrSensitivity);
  system.fTXContinueOnXoff = FlagBit(dcb, kDcbTxContinueOnXoff);
  system.fOutX = FlagBit(dcb, kDcbOutX);
  system.fInX = FlagBit(dcb, kDcbInX);
  system.fErrorChar = FlagBit(dcb, kDcbErrorChar);
  system.fNull = FlagBit(dcb, kDcbNull);
  system.fRtsControl = RtsControl(dcb);
  system.fAbortOnError = FlagBit(dcb, kDcbAbortOnError);
  system.XonLim = dcb.XonLim;
  system.XoffLim = dcb.XoffLim;
  system.ByteSize = dcb.ByteSize;
  system.Parity = dcb.Parity;
  system.StopBits = dcb.StopBits;
  system.XonChar = dcb.XonChar;
  system.XoffChar = dcb.XoffChar;
  system.ErrorChar = dcb.ErrorChar;
  system.EofChar = dcb.EofChar;
  system.EvtChar = dcb.EvtChar;
  return system;
}

}  // namespace

const int kErrorNoDevice = ERROR_INVALID_HANDLE;
const int kErrorIncomplete = ERROR_IO_INCOMPLETE;

std::string DefaultDevicePath(TPortType port) {
  return PortName(port);
}

std::unique_ptr<TSerialDevice> OpenSerialDevice(const std::string& path, int& error) {
  platform::TUniqueHandle file(::CreateFileW(DeviceName(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                             0 /* no sharing */, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_OVERLAPPED, nullptr));
  if (!file.Valid()) {
    error = static_cast<int>(::GetLastError());
    return nullptr;
  }
  // An operation the system ends at once is completed by the call that started it, and
  // then the port must not report it again.
  platform::TUniqueHandle port(::CreateIoCompletionPort(file.Get(), nullptr, 0, 1));
  if (!port.Valid() ||
      !::SetFileCompletionNotificationModes(file.Get(), FILE_SKIP_COMPLETION_PORT_ON_SUCCESS)) {
    error = static_cast<int>(::GetLastError());
    return nullptr;
  }
  return std::unique_ptr<TSerialDevice>(new TWin32SerialDevice(std::move(file), std::move(port)));
}

TWin32SerialDevice::TWin32SerialDevice(platform::TUniqueHandle file, platform::TUniqueHandle port)
    : port_(std::move(port)),
      file_(std::move(file)),
      completions_(&TWin32SerialDevice::Run, this) {}

TWin32SerialDevice::~TWin32SerialDevice() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    EndQueued([](const TIoRecord&) { return true; });
  }
  // Whoever still waits for an operation of this device must not wait for ever; the records
  // in the system's hands stay ours until the port has reported their end, since the system
  // writes into them.
  if (file_.Valid()) ::CancelIoEx(file_.Get(), nullptr);
  ::PostQueuedCompletionStatus(port_.Get(), 0, 0, nullptr);
  completions_.join();
  // Only a failed port leaves a record behind, and the system may still write into it: it is
  // let go, never freed.
  static_cast<void>(writing_.release());
  static_cast<void>(wait_.release());
}

int TWin32SerialDevice::SetupComm(int32_t inQueue, int32_t outQueue) {
  if (inQueue < 0 || outQueue < 0) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(mutex_);
  if (lostError_ != 0) return lostError_;
  return Outcome(
      ::SetupComm(file_.Get(), static_cast<DWORD>(inQueue), static_cast<DWORD>(outQueue)));
}

int TWin32SerialDevice::SetCommState(const TDcb& dcb) {
  DCB system = SystemDcb(dcb);
  std::lock_guard lock(mutex_);
  if (lostError_ != 0) return lostError_;
  return Outcome(::SetCommState(file_.Get(), &system));
}

int TWin32SerialDevice::GetCommTimeouts(TCommTimeouts& timeouts) {
  COMMTIMEOUTS system{};
  std::lock_guard lock(mutex_);
  if (lostError_ != 0) return lostError_;
  if (!::GetCommTimeouts(file_.Get(), &system)) return static_cast<int>(::GetLastError());
  timeouts = {system.ReadIntervalTimeout, system.ReadTotalTimeoutMultiplier,
              system.ReadTotalTimeoutConstant, system.WriteTotalTimeoutMultiplier,
              system.WriteTotalTimeoutConstant};
  return 0;
}

int TWin32SerialDevice::SetCommTimeouts(const TCommTimeouts& timeouts) {
  COMMTIMEOUTS system{timeouts.ReadIntervalTimeout, timeouts.ReadTotalTimeoutMultiplier,
                      timeouts.ReadTotalTimeoutConstant, timeouts.WriteTotalTimeoutMultiplier,
                      timeouts.WriteTotalTimeoutConstant};
  std::lock_guard lock(mutex_);
  if (lostError_ != 0) return lostError_;
  return Outcome(::SetCommTimeouts(file_.Get(), &system));
}

int TWin32SerialDevice::Write(const char* data, uint32_t length, TOverlapped& op) {
  auto record = std::make_unique<TIoRecord>();
  record->op = &op;
  record->data = data;
  record->length = length;
  record->starter = ::GetCurrentThreadId();
  // Held until the record is where the completion thread looks for it, so that it cannot
  // see the record's end first.
  std::lock_guard lock(mutex_);
  if (lostError_ != 0) return lostError_;
  if (writing_ != nullptr || !queued_.empty()) {
    op.Event->Reset();
    queued_.push_back(std::move(record));
    return kIoPending;
  }
  const int started = Issue(*record);
  if (started != 0 && started != kIoPending) {
    // Refused: the port reports nothing for it, and the record goes here.
    if (win32::IsLineGone(started)) HangUp(started);
    return started;
  }
  op.Event->Reset();
  if (started == kIoPending) {
    writing_ = std::move(record);
    return kIoPending;
  }
  Complete(std::move(record));
  return 0;
}

// With the lock held: hands the write to the system. Answers 0 when the system ended it at
// once (its count is in the record), kIoPending when it goes on, or the system's error.
int TWin32SerialDevice::Issue(TIoRecord& record) {
  DWORD written = 0;
  if (::WriteFile(file_.Get(), record.data, record.length, &written, &record.system)) {
    record.count = written;
    return 0;
  }
  const DWORD error = ::GetLastError();
  return error == ERROR_IO_PENDING ? kIoPending : static_cast<int>(error);
}

// With the lock held: the queued writes go to the system one after the other, until one of
// them goes on in the background.
void TWin32SerialDevice::IssueQueued() {
  while (writing_ == nullptr && !queued_.empty()) {
    std::unique_ptr<TIoRecord> record = std::move(queued_.front());
    queued_.pop_front();
    const int started = Issue(*record);
    if (started == kIoPending) {
      writing_ = std::move(record);
    } else {
      record->error = static_cast<DWORD>(started);
      Complete(std::move(record));
      if (win32::IsLineGone(started)) HangUp(started);
    }
  }
}

// With the lock held: the queued writes that which selects end as cancelled, never having
// reached the system.
template <typename Predicate>
void TWin32SerialDevice::EndQueued(Predicate which) {
  std::deque<std::unique_ptr<TIoRecord>> kept;
  for (std::unique_ptr<TIoRecord>& record : queued_) {
    if (which(*record)) {
      record->error = ERROR_OPERATION_ABORTED;
      Complete(std::move(record));
    } else {
      kept.push_back(std::move(record));
    }
  }
  queued_ = std::move(kept);
}

int TWin32SerialDevice::WaitCommEvent(uint32_t& mask, TOverlapped& op) {
  std::lock_guard lock(mutex_);
  if (lostError_ != 0) return lostError_;
  if (wait_ != nullptr) return ERROR_INVALID_PARAMETER;
  auto record = std::make_unique<TIoRecord>();
  record->op = &op;
  record->mask = &mask;
  if (!::WaitCommEvent(file_.Get(), &record->events, &record->system)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_IO_PENDING) return static_cast<int>(error);
    op.Event->Reset();
    wait_ = std::move(record);
    waitCancelled_ = false;
    return kIoPending;
  }
  // A wait that ends the moment it starts with no event will do so again at every call: the
  // line cannot report events (wine's pseudo-terminals do this). Refusing it lets the caller
  // stop waiting instead of turning round for ever.
  if (record->events == 0) return ERROR_NOT_SUPPORTED;
  op.Event->Reset();
  Complete(std::move(record));
  return 0;
}

int TWin32SerialDevice::CancelIo() {
  std::lock_guard lock(mutex_);
  const DWORD self = ::GetCurrentThreadId();
  EndQueued([self](const TIoRecord& record) { return record.starter == self; });
  // The write in the system's hands may have been issued by the completion thread for this
  // one: it is cancelled by its block, whichever thread issued it.
  if (writing_ != nullptr && writing_->starter == self) return CancelSystemIo(*writing_);
  return 0;
}

void TWin32SerialDevice::CancelIoEx(TOverlapped& op) {
  std::lock_guard lock(mutex_);
  if (wait_ != nullptr && wait_->op == &op) {
    waitCancelled_ = true;
    CancelSystemIo(*wait_);
  }
  if (writing_ != nullptr && writing_->op == &op) CancelSystemIo(*writing_);
  EndQueued([&op](const TIoRecord& record) { return record.op == &op; });
}

// An operation that has just ended is no longer there to cancel: its end is on its way.
int TWin32SerialDevice::CancelSystemIo(TIoRecord& record) {
  if (lostError_ != 0) return 0;  // letting the file go ended it
  if (::CancelIoEx(file_.Get(), &record.system)) return 0;
  const DWORD error = ::GetLastError();
  return error == ERROR_NOT_FOUND ? 0 : static_cast<int>(error);
}

int TWin32SerialDevice::Purge(uint32_t flags) {
  std::lock_guard lock(mutex_);
  if (lostError_ != 0) return lostError_;
  if ((flags & kPurgeTxAbort) != 0) {
    EndQueued([](const TIoRecord&) { return true; });
    if (writing_ != nullptr) CancelSystemIo(*writing_);
  }
  return Outcome(::PurgeComm(file_.Get(), flags));
}

int TWin32SerialDevice::ClearCommError(uint32_t& errors, int32_t& inQueue) {
  DWORD flags = 0;
  COMSTAT status{};
  std::lock_guard lock(mutex_);
  if (lostError_ != 0) return lostError_;
  if (!::ClearCommError(file_.Get(), &flags, &status)) return static_cast<int>(::GetLastError());
  errors = flags;
  inQueue = static_cast<int32_t>(status.cbInQue);
  return 0;
}

int TWin32SerialDevice::SetCommMask(uint32_t mask) {
  std::lock_guard lock(mutex_);
  if (lostError_ != 0) return lostError_;
  return Outcome(::SetCommMask(file_.Get(), mask));
}

// Hands the outcome to the record's TOverlapped and frees the record: once it is signalled
// the TOverlapped belongs to its owner again.
void TWin32SerialDevice::Complete(std::unique_ptr<TIoRecord> record) {
  TOverlapped& op = *record->op;
  if (record->mask != nullptr) *record->mask = record->error == 0 ? record->events : 0;
  op.Error = static_cast<int>(record->error);
  op.Count = record->count;
  record.reset();
  SignalCompletion(op);
}

// The device's only waiter: it blocks on the port and wakes for an ended operation or for
// the destructor's call.
void TWin32SerialDevice::Run() {
  for (;;) {
    DWORD count = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* system = nullptr;
    const BOOL succeeded =
        ::GetQueuedCompletionStatus(port_.Get(), &count, &key, &system, INFINITE);
    const DWORD error = succeeded ? 0 : ::GetLastError();
    std::lock_guard lock(mutex_);
    if (system != nullptr) {
      Ended(system, error, count);
    } else if (!succeeded) {
      return;  // the port itself has failed: nothing can come through it any more
    }
    if (stopping_ && writing_ == nullptr && wait_ == nullptr) return;
  }
}

// With the lock held: the system has ended the wait or the write in its hands.
void TWin32SerialDevice::Ended(OVERLAPPED* system, DWORD error, DWORD count) {
  // The record's block is its first member: the system hands back the record it was given.
  const bool isWait = reinterpret_cast<TIoRecord*>(system) == wait_.get();
  std::unique_ptr<TIoRecord> record = std::move(isWait ? wait_ : writing_);
  record->error = error;
  record->count = count;
  const bool lineGone = !stopping_ && win32::EndsTheLine(error, isWait, waitCancelled_);
  Complete(std::move(record));
  if (lineGone) HangUp(static_cast<int>(error));
  if (!stopping_) IssueQueued();
}

// With the lock held. Closing the file ends what the system still holds of ours: those ends
// reach the completion thread as cancelled operations once the lock is let go.
void TWin32SerialDevice::HangUp(int error) {
  if (lostError_ != 0) return;
  lostError_ = error;
  EndQueued([](const TIoRecord&) { return true; });
  file_.Reset();
  lineLoss_.Report(error);
}

}  // namespace comms
