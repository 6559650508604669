#pragma once

#include <cstdint>

namespace comms::posix {

// The line's speed in bits per second, through the kernel's termios2, which takes any rate
// (including those without a termios constant, such as 14400 and 56000); the driver decides
// which it can run. Setting refuses (EINVAL) a rate that the driver is known to mistake while
// reporting it as set. Both answer 0 or an errno value.
int SetLineSpeed(int fd, uint32_t baud);
int GetLineSpeed(int fd, uint32_t& input, uint32_t& output);

// Whether a rate the driver runs is the one asked for, within the tolerance the kernel itself
// allows when it names a rate.
bool SameSpeed(uint32_t wanted, uint32_t actual);

}  // namespace comms::posix
