#pragma once

#include <thread>

#include "platform/ApplicationException.h"
#include "platform/MainThread.h"

// A worker thread whose failures and requests go to the main thread.
namespace platform {

class TThread {
 public:
  // The worker is created suspended; Resume starts Execute on a new thread.
  TThread();
  // A derived class whose Execute uses its own members must stop the worker and WaitFor() it
  // in its own destructor, since those members are gone by the time this one runs. This one
  // only waits for a worker that is still running and releases it.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts Execute once; later calls do nothing.
  void Resume();
  // Returns when Execute has returned; at once for a worker that was never resumed. On the
  // main thread it keeps running requests while it waits, so a worker that waits for one of
  // its requests to have run is served and can finish. Never call it from the worker itself.
  void WaitFor();

 protected:
  // The worker's body. An exception that escapes it goes to HandleApplicationException on
  // the main thread.
  virtual void Execute() = 0;

 private:
  void Run();

  std::thread worker_;
  bool finished_ = false;  // guarded by the request queue's lock, so WaitFor can wait for both
};

}  // namespace platform
