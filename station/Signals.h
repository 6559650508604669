#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace station {

// The requests that reach the station as signals, taken on the main thread's event loop
// between two events, never in the middle of one: SIGTERM and SIGINT to stop, SIGHUP to
// re-read the config.
class TSignals : public QObject {
 public:
  // Holds the three signals back from the calling thread and every thread it starts later, so
  // that they wait for the event loop: call it first in main, before any thread starts.
  static void HoldBack();

  TSignals(std::function<void()> stop, std::function<void()> reload);
  ~TSignals() override;

 private:
  void Take();

  std::function<void()> stop_;
  std::function<void()> reload_;
  int fd_;
  QSocketNotifier* notifier_;
};

}  // namespace station
