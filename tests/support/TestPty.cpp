/*
 * Gives a test the master end of a pseudo-terminal while the code under test opens the slave by
 * its path. Both reading calls share one loop, which gathers bytes until a condition holds or the
 * deadline passes and returns what came. CloseMaster hangs up the line early; the slave descriptor
 * held here stays open until destruction.
 */
#include "tests/support/TestPty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <stdexcept>

TTestPty::TTestPty() {
  char name[256] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  path_ = name;
  // Raw mode turns off echo and line-end translation, so bytes pass unchanged both ways.
  termios raw{};
  ::tcgetattr(master_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(master_, TCSANOW, &raw);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // A program the test starts must not hold either end: closing the receiver's end would no
  // longer hang the line up.
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

TTestPty::~TTestPty() {
  CloseMaster();
  ::close(slave_);
}

std::string TTestPty::Read(size_t count, std::chrono::milliseconds deadline) {
  // May return more than count, since each round drains all that is waiting: with five bytes
  // queued, Read(2) returns five.
  return ReadUntil([count](const std::string& got) { return got.size() >= count; }, deadline);
}

std::string TTestPty::ReadThrough(const std::string& suffix, std::chrono::milliseconds deadline) {
  return ReadUntil([&suffix](const std::string& got) { return got.ends_with(suffix); }, deadline);
}

std::string TTestPty::ReadUntil(const std::function<bool(const std::string&)>& enough,
                                std::chrono::milliseconds deadline) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!enough(got)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
    got += ReadAvailable();
  }
  return got;
}

std::string TTestPty::ReadAvailable() {
  std::string got;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = ::read(master_, buffer, sizeof buffer)) > 0) got.append(buffer, count);
  return got;
}

void TTestPty::Send(const std::string& bytes) {
  if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("write to the pty master failed");
  }
}

void TTestPty::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

// Settings belong to the terminal, not to a descriptor, so this shows what another opener of the
// slave has set.
termios TTestPty::LineSettings() const {
  termios line{};
  ::tcgetattr(slave_, &line);
  return line;
}
