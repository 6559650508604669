#pragma once

#include <linux/serial.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comms/SerialDevice.h"
#include "comms/posix/LineLock.h"
#include "comms/posix/ModemWatch.h"
#include "platform/posix/UniqueFd.h"

namespace comms {

// A serial device on POSIX termios. One I/O thread per open device waits in poll() on the
// descriptor and on a wake-up descriptor: it finishes, in order, the writes the kernel could
// not take at once, moves arriving bytes into the device's own receive queue (so unread
// bytes never wake it again) and completes the line-event wait. It never polls on a timer
// except to end a write at its time-out or to see a real UART's transmitter drain. On a real
// UART, breaks and receive errors come from its interrupt counters, and a modem watch
// reports the modem lines; a pseudo-terminal has neither, and then none is reported.
// The device holds the system's line lock while it is open.
class TPosixSerialDevice final : public TSerialDevice {
 public:
  ~TPosixSerialDevice() override;

  int SetupComm(int32_t inQueue, int32_t outQueue) override;
  int SetCommState(const TDcb& dcb) override;
  int GetCommTimeouts(TCommTimeouts& timeouts) override;
  int SetCommTimeouts(const TCommTimeouts& timeouts) override;
  int Write(const char* data, uint32_t length, TOverlapped& op) override;
  int CancelIo() override;
  void CancelIoEx(TOverlapped& op) override;
  int Purge(uint32_t flags) override;
  int ClearCommError(uint32_t& errors, int32_t& inQueue) override;
  int SetCommMask(uint32_t mask) override;
  int WaitCommEvent(uint32_t& mask, TOverlapped& op) override;

 private:
  using TClock = std::chrono::steady_clock;

  struct TQueuedWrite {
    const char* data;
    uint32_t length;
    uint32_t done;
    TOverlapped* op;
    std::thread::id starter;
    TClock::time_point deadline;  // set when it becomes the head of the queue
  };

  friend std::unique_ptr<TSerialDevice> OpenSerialDevice(const std::string& path, int& error);
  TPosixSerialDevice(posix::TLineLock lock, platform::TUniqueFd fd, platform::TUniqueFd wake);

  void Run();
  void Complete(TOverlapped& op, int error, uint32_t count);
  void Wake();
  int PollTimeout(TClock::time_point now) const;
  int ReadInput();
  void Receive(const char* bytes, size_t count);
  void PumpWrites();
  void StartHead(TClock::time_point now);
  void ExpireHead(TClock::time_point now);
  void CheckTxEmpty(TClock::time_point now);
  // The line has gone (posix::IsLineGone): every operation ends with the error, and the I/O
  // thread lets the device go (LetGo).
  void HangUp(int error);
  void LetGo(std::unique_lock<std::mutex>& lock);
  void CheckCounters();
  void Raise(uint32_t events);
  void CompleteWait(uint32_t events, int error);
  void FinishHead(int error, TClock::time_point now);
  template <typename Predicate>
  void EndWrites(Predicate which, int error);
  int DriveModemLines(const TDcb& dcb);

  posix::TLineLock lock_;  // first, so it is given up only after the device has closed
  platform::TUniqueFd fd_;
  platform::TUniqueFd wake_;
  std::mutex mutex_;
  // While the I/O thread holds the lock: the operations it completes are signalled only once
  // it has let the lock go.
  bool ioTurn_ = false;
  std::vector<TOverlapped*> completed_;
  bool stopping_ = false;
  int lostError_ = 0;  // the error the line went away with; 0 while it is there

  TCommTimeouts timeouts_{};
  uint32_t baud_ = 9600;
  uint32_t bitsPerChar_ = 10;

  std::deque<TQueuedWrite> writes_;
  bool txDrainPending_ = false;
  TClock::time_point txCheckAt_;
  std::chrono::milliseconds txCheckEvery_{0};  // 0: the first look at this drain
  uint32_t txQueuedBefore_ = 0;

  // The receive queue. Nothing reads it, so it is only counted: arriving bytes fill it up to
  // its size and are dropped beyond, and a purge empties it.
  size_t rxCapacity_ = 4096;
  size_t rxCount_ = 0;
  bool discardNul_ = false;
  uint32_t errors_ = 0;

  uint32_t commMask_ = 0;
  uint32_t history_ = 0;  // selected events seen and not yet reported
  uint32_t* waitMask_ = nullptr;
  TOverlapped* waitOp_ = nullptr;

  bool hasCounters_ = false;  // the device keeps interrupt counters (a real UART)
  serial_icounter_struct counters_{};

  std::thread io_;  // started once every member above is set
  std::unique_ptr<posix::TModemWatch> modemWatch_;
};

}  // namespace comms
