#include "comms/posix/ModemWatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>

#include "tests/support/TestPty.h"

namespace comms::posix {
namespace {

// A pseudo-terminal has no modem lines: the watch is refused at once, ends without asking
// again and never reports a change.
TEST(TModemWatch, EndsQuietlyOnADeviceWithoutModemLines) {
  TTestPty pty;
  const int fd = ::open(pty.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::atomic<int> changes{0};
  {
    TModemWatch watch(fd, [&] { ++changes; });
  }
  EXPECT_EQ(changes, 0);
  ::close(fd);
}

}  // namespace
}  // namespace comms::posix
