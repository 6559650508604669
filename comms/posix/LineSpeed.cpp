// Kept apart from the rest of the device: the kernel's termios2 cannot share a unit with the C
// library's termios.
#include "comms/posix/LineSpeed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace comms::posix {
namespace {

// The FTDI driver divides its chips' 3 MHz clock by at most 16383.875 (a 14-bit divisor and
// eighths) and does not check the divisor: for a slower rate it reads back the rate asked for
// while the chip runs faster (110 baud as 275).
constexpr uint32_t kFtdiSlowestRate = 184;

// The name of the driver behind a character device; empty when sysfs names none (a
// pseudo-terminal).
std::string DriverOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return {};
  const std::string link = "/sys/dev/char/" + std::to_string(major(info.st_rdev)) + ":" +
                           std::to_string(minor(info.st_rdev)) + "/device/driver";
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  if (length <= 0) return {};
  const std::string path(target, static_cast<size_t>(length));
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

int SetLineSpeed(int fd, uint32_t baud) {
  if (DriverOf(fd) == "ftdi_sio" && baud < kFtdiSlowestRate) return EINVAL;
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
