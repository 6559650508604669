#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "comms/ComTypes.h"
#include "comms/SerialDevice.h"
#include "comms/SyncEvent.h"
#include "platform/Thread.h"

namespace comms {

// The event thread of an open port: it selects the device's events and has each completed
// wait dispatched to the port's handlers on the main thread. Its last act is to purge both
// buffers of the port. It knows the port only through what the port hands it (TPortLinks).
//
// The wait is handed round rather than held by one thread, so that an arrival wakes only
// the device and the main thread. Whoever ends a wait decides who starts the next one: the
// main thread after the dispatch the wait asks for, or the worker when the wait's events
// have no handler (or it failed). The worker also starts the first wait, and parks while no
// selected event has a handler.
class TComThread : public platform::TThread, private TCompletionSink {
 public:
  // What the thread uses of its port, which outlives the thread.
  struct TPortLinks {
    TSerialDevice& Device;
    TEvents Events;  // the events to select
    // The device flags that have a handler; changed on the main thread, which then calls
    // HandlersChanged.
    const std::atomic<uint32_t>& HandledFlags;
    // On the main thread: runs the handlers of the device flags in events.
    std::function<void(uint32_t events)> Dispatch;
    // On the worker as it ends: purges both buffers of the port.
    std::function<void()> Purge;
  };

  // On the main thread, inside Open: selects the device's events and starts the worker.
  explicit TComThread(TPortLinks links);
  // On the main thread, inside Close: stops the worker and returns once it has finished,
  // running its dispatch requests meanwhile.
  ~TComThread() override;

  void SignalStop();
  // Stops the worker and returns once it has finished, running its dispatch requests meanwhile.
  void Stop();
  // On the main thread, when a handler of the port was assigned or removed.
  void HandlersChanged();
  // On the main thread: whether DispatchEvents runs now.
  bool Dispatching() const { return dispatching_; }

  // The device's event flags for a set of events.
  static uint32_t DeviceMask(TEvents events);

 protected:
  void Execute() override;

 private:
  bool WaitWhileRunning();
  bool StartWait();
  void Completed(const TOverlapped& op) override;
  void DispatchCompleted();
  bool Listened() const;
  void DispatchEvents();

  const TPortLinks port_;
  uint32_t EventMask = 0;  // written by the device's wait; read by whoever it hands the turn to
  TSyncEvent StopEvent;    // manual reset; owned here, so it is closed once, after the worker
  const uint32_t mask_;    // the device flags of the port's events
  TSyncEvent waitEnded_{true};  // the wait's own event; the turn says who acts on its end
  TOverlapped wait_;
  TSyncEvent workersTurn_;  // the worker is to start the next wait
  TSyncEvent handlersChanged_;
  bool dispatching_ = false;  // main thread only
};

}  // namespace comms
