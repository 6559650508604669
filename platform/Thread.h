#pragma once

#include <exception>
#include <functional>
#include <thread>

// A worker thread, the requests that any thread hands to the main thread, and the main
// thread's side of those requests.
//
// The main thread is the thread that runs the program's static initialisation, which is the
// thread that enters main(): the thread that runs the window code and the thread that runs the
// test bodies of a GoogleTest program. It is fixed before main() starts, so no call order
// can make a worker the main thread by accident.
//
// Requests wait in one queue, in the order they were made, until the main thread runs them:
// from its event loop through CheckSynchronize, and while it waits for a worker in WaitFor.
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

// Runs method later on the main thread and does not wait for it; an exception it raises goes
// to HandleApplicationException. Also from the main thread it runs only at the next
// CheckSynchronize.
void Queue(std::function<void()> method);

// On the main thread: runs the requests that are pending when it is called, in order.
// Requests queued meanwhile are left for the next call. Raises std::logic_error on any other
// thread, since a request must never run on a worker.
void CheckSynchronize();

// Called, from the thread that made it, after every request is queued, so that the event loop
// can call CheckSynchronize soon; empty for none. Once this returns, the previous wakeup is no
// longer running and is not called again. A wakeup must not make requests itself.
void SetSynchronizeWakeup(std::function<void()> wakeup);

// The application's exception report for errors that have no caller to go to. Ignores an
// empty pointer.
void HandleApplicationException(std::exception_ptr error) noexcept;

// Replaces the report; an empty handler restores the default, which writes the message to
// standard error.
void SetApplicationExceptionHandler(std::function<void(std::exception_ptr)> handler);

bool IsMainThread();

}  // namespace platform
