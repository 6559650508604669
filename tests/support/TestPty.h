#pragma once

#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/WaitUntil.h"

// A pseudo-terminal pair for the serial tests: the port under test opens the slave by its
// path, and the test plays the receiver on the master.
class TTestPty {
 public:
  TTestPty();
  ~TTestPty();
  TTestPty(const TTestPty&) = delete;
  TTestPty& operator=(const TTestPty&) = delete;

  const std::string& Path() const { return path_; }
  // The receiver's end, for programs that play the receiver themselves.
  int Master() const { return master_; }
  // The port's end, kept open by the pair itself.
  int Slave() const { return slave_; }
  // Reads until `count` bytes arrived or the deadline passed; answers what arrived.
  std::string Read(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(5));
  // Reads until what arrived ends with `suffix` or the deadline passed; answers what arrived.
  std::string ReadThrough(const std::string& suffix,
                          std::chrono::milliseconds deadline = std::chrono::seconds(5));
  // Reads whatever is there now without waiting.
  std::string ReadAvailable();
  void Send(const std::string& bytes);
  // The receiver goes away: the port's end sees a hang-up.
  void CloseMaster();
  // The line settings as the port left them on its end.
  termios LineSettings() const;

 private:
  std::string ReadUntil(const std::function<bool(const std::string&)>& enough,
                        std::chrono::milliseconds deadline);

  int master_ = -1;
  int slave_ = -1;  // kept open, as a receiver's driver would, to read the line settings
  std::string path_;
};
