/*
 * Carries termination signals into the Qt event loop: the handler writes a byte to a socket pair,
 * and a notifier on the other end closes the window.
 */
#include "app/TerminationSignals.h"

#include <QWidget>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>

namespace {

int signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed.
void ForwardSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
}

}  // namespace

void CloseOnTerminationSignals(QWidget* window) {
  // Made before the handlers that write to it; on failure the signals keep their previous
  // handling.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, window);
  QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
    char byte;
    [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
    window->close();
  });
  struct sigaction action = {};
  action.sa_handler = ForwardSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}
#else
void CloseOnTerminationSignals(QWidget*) {}
#endif
