/*
 * Turns signals into calls on the event loop: HoldBack blocks them, the constructor opens a
 * descriptor that reports the same set, and a notifier has Take read it and run the matching
 * callback. Blocking must come first, as an unblocked signal would take its default action instead
 * of waiting to be read.
 */
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <system_error>

#include "station/Signals.h"

namespace station {
namespace {

sigset_t TakenSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void TSignals::HoldBack() {
  const sigset_t set = TakenSignals();
  // pthread_sigmask returns its error number rather than setting errno.
  if (const int error = pthread_sigmask(SIG_BLOCK, &set, nullptr)) {
    throw std::system_error(error, std::system_category(), "Cannot hold back signals");
  }
}

TSignals::TSignals(std::function<void()> stop, std::function<void()> reload)
    : stop_(std::move(stop)), reload_(std::move(reload)) {
  const sigset_t set = TakenSignals();
  fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) throw std::system_error(errno, std::system_category(), "Cannot take signals");
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TSignals::Take);
}

TSignals::~TSignals() {
  // Deleted by hand, since the QObject base would delete its child only after the descriptor was
  // closed, leaving the notifier watching a closed one.
  delete notifier_;
  ::close(fd_);
}

void TSignals::Take() {
  signalfd_siginfo info{};
  // Reads until nothing is pending; the descriptor is non-blocking, so the last read fails instead
  // of stalling the event loop. Several SIGHUPs that arrive before a read merge into one reload.
  while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGHUP) {
      reload_();
    } else {
      stop_();
    }
  }
}

}  // namespace station
