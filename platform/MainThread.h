#pragma once

#include <functional>

// The requests that any thread hands to the main thread, and the main thread's side of them.
//
// The main thread is the thread that runs the program's static initialisation, which is the
// thread that enters main(): the thread that runs the window code and the thread that runs the
// test bodies of a GoogleTest program. It is fixed before main() starts, so no call order
// can make a worker the main thread by accident.
//
// Requests wait in one queue, in the order they were made, until the main thread runs them:
// from its event loop through CheckSynchronize, and while it waits for a worker in
// TThread::WaitFor.
namespace platform {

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

bool IsMainThread();

}  // namespace platform
