#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "comms/SerialDevice.h"
#include "platform/win32/UniqueHandle.h"

namespace comms {

// A serial device on the Win32 communications API, opened for overlapped I/O with no sharing.
// The system holds at most one write of ours at a time; the writes made meanwhile wait in our
// own queue, so that a write call on a busy line costs no system call, and the writes end
// in the order they were made. Every operation gets a small record of ours (the system's
// OVERLAPPED and the TOverlapped it completes), never a kernel handle: the device's one
// completion port reports the ends to one thread that only waits on that port and hands the
// next queued write to the system.
class TWin32SerialDevice final : public TSerialDevice {
 public:
  ~TWin32SerialDevice() override;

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
  // One operation in progress. The system's block comes first: the port hands back its
  // address, which is then the record's.
  struct TIoRecord {
    OVERLAPPED system{};
    TOverlapped* op = nullptr;
    const char* data = nullptr;  // a write's bytes, which stay the caller's
    uint32_t length = 0;
    DWORD starter = 0;  // the thread that made a write, whose CancelIo ends it
    DWORD error = 0;
    DWORD count = 0;
    uint32_t* mask = nullptr;  // where a line-event wait reports its events
    DWORD events = 0;          // what the system writes for a line-event wait
  };

  friend std::unique_ptr<TSerialDevice> OpenSerialDevice(const std::string& path, int& error);
  TWin32SerialDevice(platform::TUniqueHandle file, platform::TUniqueHandle port);

  int Issue(TIoRecord& record);
  void IssueQueued();
  template <typename Predicate>
  void EndQueued(Predicate which);
  int CancelSystemIo(TIoRecord& record);
  static void Complete(std::unique_ptr<TIoRecord> record);
  void Run();
  void Ended(OVERLAPPED* system, DWORD error, DWORD count);
  // The line has gone: with the lock held, the device lets the file go, which
  // ends what the system still holds of ours, and every later call answers the error.
  void HangUp(int error);

  // The completion port, which the file is bound to; declared first, so that the file is
  // closed before it.
  platform::TUniqueHandle port_;
  platform::TUniqueHandle file_;  // none once the line has gone

  std::mutex mutex_;
  std::unique_ptr<TIoRecord> writing_;             // the write in the system's hands
  std::deque<std::unique_ptr<TIoRecord>> queued_;  // the writes that wait for it, oldest first
  std::unique_ptr<TIoRecord> wait_;                // the line-event wait in the system's hands
  bool waitCancelled_ = false;  // the wait in the system's hands was cancelled by a caller
  bool stopping_ = false;
  int lostError_ = 0;  // the error the line went away with; 0 while it is there

  std::thread completions_;
};

}  // namespace comms
