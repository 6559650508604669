#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace comms::posix {

// Waits, on a thread of its own, for the modem status lines (CTS, DSR, RI, DCD) of a UART
// to change and calls `changed` for each change. TIOCMIWAIT blocks in the driver, so the
// watch is ended by interrupting it with a signal. A device that cannot report its lines
// refuses the first wait; the watch then ends and never asks again.
class TModemWatch {
 public:
  TModemWatch(int fd, std::function<void()> changed);
  ~TModemWatch();
  TModemWatch(const TModemWatch&) = delete;
  TModemWatch& operator=(const TModemWatch&) = delete;

 private:
  void Run();

  const int fd_;
  const std::function<void()> changed_;
  std::mutex mutex_;
  std::condition_variable finishedChanged_;
  bool stopping_ = false;
  bool finished_ = false;
  std::thread thread_;  // last: starts after every member above exists
};

}  // namespace comms::posix
