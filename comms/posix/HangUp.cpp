// The failures that say the line has gone: the device then lets its descriptor go at once
// (TPosixSerialDevice::HangUp and LetGo).
#include "comms/posix/HangUp.h"

#include <cerrno>

namespace comms {

bool posix::IsLineGone(int error) {
  return error == EIO || error == ENXIO || error == ENODEV;
}

}  // namespace comms
