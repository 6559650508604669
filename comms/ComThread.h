#pragma once

#include <cstdint>

#include "comms/ComTypes.h"
#include "comms/SerialDevice.h"
#include "comms/SyncEvent.h"
#include "platform/Thread.h"

namespace comms {

class TComPort;

// The event thread of an open port: it waits on the device for the port's selected line
// events and has each completed wait dispatched to the port's handlers on the main thread.
// Its last act is to purge both buffers of the port.
class TComThread : public platform::TThread {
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
  void WaitAndDispatch(TSerialDevice& device, TOverlapped& op, const TSyncEvent& waitEnded);
  bool Listened() const;
  void Dispatch();
  void DispatchEvents();
  void FinalPurges();

  TComPort* OwnerPort;
  uint32_t EventMask = 0;  // written by the device's wait; read while the worker is blocked
  TSyncEvent StopEvent;    // manual reset; owned here, so it is closed once, after the worker
  const uint32_t mask_;    // the device flags of the port's events
  TSyncEvent handlersChanged_;
  bool dispatching_ = false;  // main thread only
};

}  // namespace comms
