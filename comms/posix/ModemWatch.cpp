#include "comms/posix/ModemWatch.h"

#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>

namespace comms::posix {
namespace {

// A signal whose only job is to make a blocked TIOCMIWAIT return with EINTR: its handler
// does nothing and it is installed without SA_RESTART.
int InterruptSignal() {
  static const int signal = [] {
    const int number = SIGRTMIN + 7;
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
    return number;
  }();
  return signal;
}

}  // namespace

TModemWatch::TModemWatch(int fd, std::function<void()> changed)
    : fd_(fd), changed_(std::move(changed)) {
  InterruptSignal();
  thread_ = std::thread(&TModemWatch::Run, this);
}

TModemWatch::~TModemWatch() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  // The signal can arrive just before the thread enters the wait; then the next one ends it.
  while (!finished_) {
    pthread_kill(thread_.native_handle(), InterruptSignal());
    finishedChanged_.wait_for(lock, std::chrono::milliseconds(1));
  }
  lock.unlock();
  thread_.join();
}

void TModemWatch::Run() {
  constexpr int kLines = TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CD;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    const int result = ::ioctl(fd_, TIOCMIWAIT, kLines);
    const int error = errno;
    if (result == 0) changed_();
    lock.lock();
    if (result != 0 && error != EINTR) break;
  }
  finished_ = true;
  finishedChanged_.notify_all();
}

}  // namespace comms::posix
