#pragma once

#include <string>

namespace comms::posix {

// The lock that the programs of one system take on a serial line before they use it: a file
// LCK..<name> in the system's lock folder (/run/lock or /var/lock) holding the owner's process
// id as ten digits and a newline. A lock whose process no longer runs is stale and is taken
// over. Where the system has no lock folder that this user may write, no lock is taken.
class TLineLock {
 public:
  TLineLock() = default;
  ~TLineLock();
  TLineLock(TLineLock&& other) noexcept;
  TLineLock& operator=(TLineLock&& other) noexcept;

  // Takes the lock of the device at devicePath: 0, or EBUSY while a running process (this one
  // included) holds it.
  int Take(const std::string& devicePath);

 private:
  void Release();

  std::string path_;  // the lock file this object created; empty when it holds none
};

// The lock file of a device, wherever links lead to it; empty when the system has no lock
// folder.
std::string LineLockPath(const std::string& devicePath);

}  // namespace comms::posix
