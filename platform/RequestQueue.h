#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// The main thread's queue of requests, shared by the queue's functions and by the worker
// thread, whose WaitFor serves it while it waits. Internal to the platform library.
namespace platform {

struct RequestQueue {
  std::mutex lock;
  // Wakes the threads in WaitFor: a request was queued or a worker finished.
  std::condition_variable changed;
  std::deque<std::function<void()>> pending;
};

// Never destroyed: a process that ends through exit() while a worker still waits on it must
// not wait for that worker, nor let it touch a dead object.
RequestQueue& Requests();

}  // namespace platform
