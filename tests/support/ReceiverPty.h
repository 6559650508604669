#pragma once

#include <chrono>
#include <string>

namespace test_support {

// A receiver at the far end of a pseudo-terminal: the code under test opens Path(), the test
// reads what reached the receiver from the master side.
class ReceiverPty {
 public:
  ReceiverPty();
  ~ReceiverPty();
  ReceiverPty(const ReceiverPty&) = delete;
  ReceiverPty& operator=(const ReceiverPty&) = delete;

  const std::string& Path() const { return path_; }

  // Reads until `count` bytes have arrived or the deadline has passed; returns what came.
  std::string Take(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(5));

  // The receiver goes away: both sides of the pseudo-terminal are closed.
  void Vanish();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

}  // namespace test_support
