#pragma once

#include <cstdint>

#include "comms/ComTypes.h"
#include "comms/SerialDevice.h"
#include "comms/SyncEvent.h"
#include "platform/Thread.h"

namespace comms {

class TComPort;

// The event thread of an open port: it selects the device's events and has each completed
// wait dispatched to the port's handlers on the main thread. Its last act is to purge both
// buffers of the port.
//
// The wait is handed round rather than held by one thread, so that an arrival wakes only
// the device and the main thread. Whoever ends a wait decides who starts the next one: the
// main thread after the dispatch the wait asks for, or the worker when the wait's events
// have no handler (or it failed). The worker also starts the first wait, and parks while no
// selected event has a handler.
class TComThread : public platform::TThread, private TCompletionSink {
 public:
  // On the main thread, inside Open: selects the device's events and starts the worker.
  explicit TComThread(TComPort* port);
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
  void FinalPurges();

  TComPort* OwnerPort;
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
