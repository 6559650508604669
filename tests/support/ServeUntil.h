#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <chrono>

// Runs this thread's event loop until a condition holds or the deadline passes; answers
// whether it held. For servers that live on the thread of the test: they get their events
// only while the test waits like this. A tick wakes the loop so that the deadline is seen
// even when nothing happens.
template <typename Condition>
bool ServeUntil(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
  QTimer tick;
  tick.start(10);
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}
