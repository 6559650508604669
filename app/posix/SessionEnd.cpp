#include "app/SessionEnd.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <cstdlib>

namespace {

int signalPipe[2] = {-1, -1};

// When the display connection breaks (logout, a closed SSH session) the toolkit ends the
// program with exit() from inside its event loop, so main's own destructors never run. The
// window still lives then and is ended here as a close ends it: settings saved, port closed.
// After a normal end the window is gone and this does nothing.
QPointer<QWidget> windowAtExit;

void EndWindowAtExit() {
  delete windowAtExit.data();
}

void ForwardSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
}

}  // namespace

// A request to terminate (SIGTERM, SIGINT, SIGHUP: logout, Ctrl+C, kill) reaches the event loop
// through a socket pair, since a signal handler may do nothing but write a byte.
void CloseOnSessionEnd(std::unique_ptr<QWidget>& owned) {
  QWidget* window = owned.get();
  windowAtExit = window;
  std::atexit(EndWindowAtExit);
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
