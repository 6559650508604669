#pragma once

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <utility>

#include "platform/Thread.h"

// A worker that runs a callable as its body; it waits for it in its own destructor, as every
// derived thread must.
class TTestWorker : public platform::TThread {
 public:
  explicit TTestWorker(std::function<void()> body) : body_(std::move(body)) {}
  ~TTestWorker() override { WaitFor(); }

 protected:
  void Execute() override { body_(); }

 private:
  std::function<void()> body_;
};

// From a worker: queues method for the main thread and blocks until it has run, the hand-off
// the port's event thread makes with its dispatch. The turn comes back even when method
// raises, and the failure then goes on to the application's report.
inline void QueueAndAwait(std::function<void()> method) {
  // Shared with the request, so that the worker, woken by the hand-off, cannot free what the
  // main thread is still touching.
  auto turn = std::make_shared<std::promise<void>>();
  std::future<void> returned = turn->get_future();
  platform::Queue([turn, method = std::move(method)] {
    std::exception_ptr failure;
    try {
      method();
    } catch (...) {
      failure = std::current_exception();
    }
    turn->set_value();
    if (failure) std::rethrow_exception(failure);
  });
  returned.wait();
}
