/*
 * Watches one path through inotify and turns the kernel's queued events into the words "open" and
 * "close". The descriptor is non-blocking, so Events drains what is queued and returns without
 * waiting for more.
 */
#include "tests/support/OpenWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>

TOpenWatch::TOpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    if (fd_ >= 0) ::close(fd_);
    throw std::runtime_error("cannot watch " + path);
  }
}

TOpenWatch::~TOpenWatch() {
  ::close(fd_);
}

std::vector<std::string> TOpenWatch::Events() {
  std::vector<std::string> events;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_OPEN) events.push_back("open");
      if (event->mask & IN_CLOSE) events.push_back("close");
      // Records vary in length: len counts the name bytes that follow the fixed header.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return events;
}
