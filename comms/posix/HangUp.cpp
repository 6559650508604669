// What the device does once its line has gone: it lets the system's device go at once, so
// that the kernel can free the terminal and a re-plugged USB adapter comes back under its
// old name, not the next free one.
#include "comms/posix/HangUp.h"

#include <cerrno>
#include <utility>

#include "comms/posix/PosixSerialDevice.h"

namespace comms {

bool posix::IsLineGone(int error) {
  return error == EIO || error == ENXIO || error == ENODEV;
}

// On the I/O thread, which alone polls the descriptor. The modem watch blocks in the driver
// on the descriptor and takes the device's lock when it wakes, so it is ended with the lock
// let go and before the descriptor closes; the line lock goes last, once nothing of ours
// holds the line.
void TPosixSerialDevice::LetGo(std::unique_lock<std::mutex>& lock) {
  std::unique_ptr<posix::TModemWatch> watch = std::move(modemWatch_);
  platform::TUniqueFd fd = std::move(fd_);
  posix::TLineLock lineLock = std::move(lock_);
  const int error = lostError_;
  ioTurn_ = false;  // meanwhile others signal what they complete themselves
  lock.unlock();
  watch.reset();
  fd.Reset();
  lineLock = posix::TLineLock();
  lineLoss_.Report(error);
  lock.lock();
  ioTurn_ = true;
}

}  // namespace comms
