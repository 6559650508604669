/*
 * Plays a receiver on a pseudo-terminal: the constructor opens both ends, and Take collects from
 * the master what was written to the slave. Vanish closes both ends and sets them to -1, after
 * which Take returns at once and the destructor finds nothing left to close.
 */
#include "tests/support/ReceiverPty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace test_support {

ReceiverPty::ReceiverPty() {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "openpty");
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  path_ = name;
}

ReceiverPty::~ReceiverPty() {
  Vanish();
}

std::string ReceiverPty::Take(std::size_t count, std::chrono::milliseconds deadline) {
  std::string received;
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (received.size() < count && master_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready = {master_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check, which decides whether to
    // stop.
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    // Never asks for more than is still missing, so later bytes stay queued for the next Take.
    const auto want = std::min(sizeof buffer, count - received.size());
    const ssize_t n = read(master_, buffer, want);
    if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
  }
  return received;
}

void ReceiverPty::Vanish() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  slave_ = master_ = -1;
}

}  // namespace test_support
