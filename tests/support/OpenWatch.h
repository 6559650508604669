#pragma once

#include <string>
#include <vector>

// Records the opens and closes of one file, a device node too, from now on, whoever makes
// them. The kernel queues each as it happens, so once an open or close has returned it is
// there to be read.
class TOpenWatch {
 public:
  explicit TOpenWatch(const std::string& path);
  ~TOpenWatch();
  TOpenWatch(const TOpenWatch&) = delete;
  TOpenWatch& operator=(const TOpenWatch&) = delete;

  // "open" and "close" for each seen since the last call, oldest first.
  std::vector<std::string> Events();

 private:
  int fd_ = -1;
};
