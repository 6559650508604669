#include "comms/posix/ModemWatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/TestPty.h"
#include "tests/support/WaitUntil.h"

namespace comms::posix {
namespace {

// The threads of this process as the system lists them: a thread that has returned from its
// body is gone from the list even before it is joined.
std::set<std::string> ThreadIds() {
  std::set<std::string> ids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ids.insert(task.path().filename().string());
  }
  return ids;
}

// A pseudo-terminal has no modem lines: the watch is refused at once, its thread ends by
// itself, without asking again and while the watch still exists, and it never reports a change.
// The watch's thread is any that was not there before it: a thread of an earlier test that is
// still leaving the list (slow under emulation) must not count either way.
TEST(TModemWatch, EndsByItselfOnADeviceWithoutModemLines) {
  TTestPty pty;
  const int fd = ::open(pty.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::set<std::string> before = ThreadIds();
  std::atomic<int> changes{0};
  {
    TModemWatch watch(fd, [&] { ++changes; });
    EXPECT_TRUE(WaitUntil([&] { return std::ranges::includes(before, ThreadIds()); }));
  }
  EXPECT_EQ(changes, 0);
  ::close(fd);
}

}  // namespace
}  // namespace comms::posix
