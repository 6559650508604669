#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "comms/Dcb.h"
#include "comms/SyncEvent.h"

namespace comms {

// Line events as the device reports them (the Win32 EV_ flags).
constexpr uint32_t EV_RXCHAR = 0x0001;
constexpr uint32_t EV_RXFLAG = 0x0002;
constexpr uint32_t EV_TXEMPTY = 0x0004;
constexpr uint32_t EV_CTS = 0x0008;
constexpr uint32_t EV_DSR = 0x0010;
constexpr uint32_t EV_RLSD = 0x0020;
constexpr uint32_t EV_BREAK = 0x0040;
constexpr uint32_t EV_ERR = 0x0080;
constexpr uint32_t EV_RING = 0x0100;
constexpr uint32_t EV_RX80FULL = 0x0400;

// Purge flags.
constexpr uint32_t PURGE_TXABORT = 0x0001;
constexpr uint32_t PURGE_RXABORT = 0x0002;
constexpr uint32_t PURGE_TXCLEAR = 0x0004;
constexpr uint32_t PURGE_RXCLEAR = 0x0008;

// Line error flags that ClearCommError returns and clears.
constexpr uint32_t CE_RXOVER = 0x0001;
constexpr uint32_t CE_OVERRUN = 0x0002;
constexpr uint32_t CE_RXPARITY = 0x0004;
constexpr uint32_t CE_FRAME = 0x0008;
constexpr uint32_t CE_BREAK = 0x0010;

// Answer of an operation that was started and goes on in the background.
constexpr int kIoPending = -1;

struct TCommTimeouts {
  uint32_t ReadIntervalTimeout;
  uint32_t ReadTotalTimeoutMultiplier;
  uint32_t ReadTotalTimeoutConstant;
  uint32_t WriteTotalTimeoutMultiplier;
  uint32_t WriteTotalTimeoutConstant;
};

// One operation that may end after the call that started it: a call that starts it resets
// Event, the device stores the outcome and then signals Event, and after that it never
// touches the block again. A call refused at once leaves Event as it was.
struct TOverlapped {
  TSyncEvent* Event = nullptr;
  int Error = 0;
  uint32_t Count = 0;
};

// The outcome of an ended operation: 0 and its byte count, or its error code; EINPROGRESS
// while it has not ended.
int GetOverlappedResult(const TOverlapped& op, uint32_t& count);

// An open serial device. Every call answers 0 on success or an errno value; the operations
// that can go on in the background answer kIoPending and later complete their TOverlapped.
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
  // Ends the calling thread's writes still in progress; they complete with ECANCELED.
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
};

// Opens the platform's serial device at path for exclusive use; nullptr and the error code when
// it cannot.
std::unique_ptr<TSerialDevice> OpenSerialDevice(const std::string& path, int& error);

}  // namespace comms
