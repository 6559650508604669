#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>

#include "comms/SerialDevice.h"

namespace comms {

// A serial device on the Win32 communications API, opened for overlapped I/O with no sharing.
// Every operation that goes on in the background gets a small record of ours (the system's
// OVERLAPPED and the TOverlapped it completes), never a kernel handle: the device's one
// completion port reports the ends of all of them to one thread that only waits on that port.
// Writes complete their records in the order they were started, whether the system ended them
// at once or later and in whatever order their ends are taken from the port.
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
    bool ended = false;  // the system has ended it; its own TOverlapped may still wait its turn
    DWORD error = 0;
    DWORD count = 0;
    uint32_t* mask = nullptr;  // where a line-event wait reports its events
    DWORD events = 0;          // what the system writes for a line-event wait
    TIoRecord* prev = nullptr;
    TIoRecord* next = nullptr;
  };

  friend std::unique_ptr<TSerialDevice> OpenSerialDevice(const std::string& path, int& error);
  TWin32SerialDevice(HANDLE file, HANDLE port);

  void Link(TIoRecord* record);
  void Unlink(TIoRecord* record);
  void CompleteEndedWrites();
  static void Complete(TIoRecord* record);
  void Run();
  void Ended(OVERLAPPED* system, DWORD error, DWORD count);

  HANDLE file_;
  HANDLE port_;  // the completion port, which the file is bound to

  std::mutex mutex_;
  TIoRecord* first_ = nullptr;  // the writes not yet completed, oldest first
  TIoRecord* last_ = nullptr;
  TIoRecord* wait_ = nullptr;  // the line-event wait in progress
  bool stopping_ = false;

  std::thread completions_;
};

}  // namespace comms
