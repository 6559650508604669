// Kept apart from the rest of the device: the kernel's termios2 cannot share a unit with the C
// library's termios.
#include "comms/posix/LineSpeed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cerrno>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace comms::posix {

int SetLineSpeed(int fd, uint32_t baud) {
  termios2 line{};
  if (ioctl(fd, TCGETS2, &line) != 0) return errno;
  // A rate that the termios constants already set stays named by its constant, as every
  // other program that reads the line expects.
  if (line.c_ispeed == baud && line.c_ospeed == baud) return 0;
  line.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  line.c_ispeed = baud;
  line.c_ospeed = baud;
  return ioctl(fd, TCSETS2, &line) == 0 ? 0 : errno;
}

int GetLineSpeed(int fd, uint32_t& input, uint32_t& output) {
  termios2 line{};
  if (ioctl(fd, TCGETS2, &line) != 0) return errno;
  input = line.c_ispeed;
  output = line.c_ospeed;
  return 0;
}

bool SameSpeed(uint32_t wanted, uint32_t actual) {
  const uint64_t difference = wanted > actual ? wanted - actual : actual - wanted;
  return difference * 50 <= wanted;  // 2 %
}

}  // namespace comms::posix
