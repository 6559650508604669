#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "comms/Dcb.h"
#include "comms/LineLoss.h"
#include "comms/SyncEvent.h"

namespace comms {

// Line events as the device reports them (the Win32 EV_ flags).
constexpr uint32_t kEvRxChar = 0x0001;
constexpr uint32_t kEvRxFlag = 0x0002;
constexpr uint32_t kEvTxEmpty = 0x0004;
constexpr uint32_t kEvCts = 0x0008;
constexpr uint32_t kEvDsr = 0x0010;
constexpr uint32_t kEvRlsd = 0x0020;
constexpr uint32_t kEvBreak = 0x0040;
constexpr uint32_t kEvErr = 0x0080;
constexpr uint32_t kEvRing = 0x0100;
constexpr uint32_t kEvRx80Full = 0x0400;

// Purge flags.
constexpr uint32_t kPurgeTxAbort = 0x0001;
constexpr uint32_t kPurgeRxAbort = 0x0002;
constexpr uint32_t kPurgeTxClear = 0x0004;
constexpr uint32_t kPurgeRxClear = 0x0008;

// Line error flags that ClearCommError returns and clears.
constexpr uint32_t kCeRxOver = 0x0001;
constexpr uint32_t kCeOverrun = 0x0002;
constexpr uint32_t kCeRxParity = 0x0004;
constexpr uint32_t kCeFrame = 0x0008;
constexpr uint32_t kCeBreak = 0x0010;

// Answer of an operation that was started and goes on in the background.
constexpr int kIoPending = -1;

struct TCommTimeouts {
  uint32_t ReadIntervalTimeout;
  uint32_t ReadTotalTimeoutMultiplier;
  uint32_t ReadTotalTimeoutConstant;
  uint32_t WriteTotalTimeoutMultiplier;
  uint32_t WriteTotalTimeoutConstant;
};

struct TOverlapped;

// Told of an operation's end on the thread that ends it, which may hold the device's lock:
// it must not call the device.
class TCompletionSink {
 public:
  virtual void Completed(const TOverlapped& op) = 0;

 protected:
  ~TCompletionSink() = default;
};

// One operation that may end after the call that started it: a call that starts it resets
// Event, the device stores the outcome, signals Event and then tells Sink, if there is one.
// After that it never touches the block again. The owner of a block with a sink keeps the
// block and the sink until the sink has been told; a block without one may go as soon as
// Event is signalled. A call refused at once leaves Event as it was and tells nobody.
struct TOverlapped {
  TSyncEvent* Event = nullptr;
  TCompletionSink* Sink = nullptr;
  int Error = 0;
  uint32_t Count = 0;
};

// The device's last step of an operation, once its outcome is stored: signals Event and tells
// Sink.
void SignalCompletion(TOverlapped& op);

// Error codes of the platform's own kind (errno values on POSIX, GetLastError values on
// Windows) for the outcomes that the shared code reports itself.
extern const int kErrorNoDevice;    // an operation on a port that holds no open device
extern const int kErrorIncomplete;  // the outcome of an operation that has not ended yet

// The outcome of an ended operation: 0 and its byte count, or its error code; kErrorIncomplete
// while it has not ended.
int GetOverlappedResult(const TOverlapped& op, uint32_t& count);

// An open serial device. Every call answers 0 on success or the platform's error code; the
// operations that can go on in the background answer kIoPending and later complete their
// TOverlapped.
class TSerialDevice {
 public:
  virtual ~TSerialDevice() = default;

  virtual int SetupComm(int32_t inQueue, int32_t outQueue) = 0;
  virtual int SetCommState(const TDcb& dcb) = 0;
  virtual int GetCommTimeouts(TCommTimeouts& timeouts) = 0;
  virtual int SetCommTimeouts(const TCommTimeouts& timeouts) = 0;

  // Writes are done in the order they were started. One that the device took whole at once
  // answers 0 with its count in op; one that is left in progress answers kIoPending.
  virtual int Write(const char* data, uint32_t length, TOverlapped& op) = 0;
  // Ends the calling thread's writes still in progress; they complete as cancelled.
  virtual int CancelIo() = 0;
  // Ends one operation still in progress, whichever thread started it.
  virtual void CancelIoEx(TOverlapped& op) = 0;
  virtual int Purge(uint32_t flags) = 0;
  // The error flags gathered since the last call (and clears them) and the receive count.
  virtual int ClearCommError(uint32_t& errors, int32_t& inQueue) = 0;

  // Selects the events a wait reports; a wait in progress ends with no flag.
  virtual int SetCommMask(uint32_t mask) = 0;
  // Waits for a selected event; mask receives the events seen since the last wait.
  virtual int WaitCommEvent(uint32_t& mask, TOverlapped& op) = 0;

  // Told once, on the thread that saw it, when the line goes away under the open device. By
  // then the device has let the system's device go (so that a re-plugged adapter gets its
  // name back), and its later calls answer the error the line went with.
  void WatchLineLoss(TLineLoss::TWatch watch) { lineLoss_.Watch(std::move(watch)); }

 protected:
  TLineLoss lineLoss_;
};

// Opens the platform's serial device at path for exclusive use; nullptr and the error code when
// it cannot.
std::unique_ptr<TSerialDevice> OpenSerialDevice(const std::string& path, int& error);

// The platform's own device for a port when nothing maps it elsewhere.
std::string DefaultDevicePath(TPortType port);

}  // namespace comms
