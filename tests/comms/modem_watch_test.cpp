#include "comms/posix/ModemWatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iterator>

#include "tests/support/TestPty.h"
#include "tests/support/WaitUntil.h"

namespace comms::posix {
namespace {

// The threads of this process as the system lists them: a thread that has returned from its
// body is gone from the list even before it is joined.
long ThreadCount() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return std::distance(begin(tasks), end(tasks));
}

// A pseudo-terminal has no modem lines: the watch is refused at once, its thread ends by
// itself, without asking again and while the watch still exists, and it never reports a change.
TEST(TModemWatch, EndsByItselfOnADeviceWithoutModemLines) {
  TTestPty pty;
  const int fd = ::open(pty.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const long before = ThreadCount();
  std::atomic<int> changes{0};
  {
    TModemWatch watch(fd, [&] { ++changes; });
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == before; }));
  }
  EXPECT_EQ(changes, 0);
  ::close(fd);
}

}  // namespace
}  // namespace comms::posix
