#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

// The receiver at the far end of a serial line, for tests that drive a whole program: on
// Linux a pseudo-terminal of the test's own; under wine the receiver simulator's line that
// scripts/lib/wine-line set up for the test program, which serves one receiver at a time.
class TTestReceiver {
 public:
  TTestReceiver();
  ~TTestReceiver();
  TTestReceiver(const TTestReceiver&) = delete;
  TTestReceiver& operator=(const TTestReceiver&) = delete;

  // What a "Ports" entry names to reach this receiver: a device path, or a COM port.
  std::string Device() const;
  // The bytes that arrived since the last read, once `count` of them are there or the
  // deadline passed.
  std::string Read(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(5));

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
