#include "platform/Thread.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace platform {
namespace {

const std::thread::id& MainThreadId() {
  static const std::thread::id id = std::this_thread::get_id();
  return id;
}

// Fixes the main thread during static initialisation, before any worker can exist.
[[maybe_unused]] const std::thread::id& mainThreadAtStart = MainThreadId();

struct RequestQueue {
  std::mutex lock;
  // Wakes the threads in WaitFor: a request was queued or a worker finished.
  std::condition_variable changed;
  std::deque<std::function<void()>> pending;
};

// The shared state below is never destroyed: a process that ends through exit() while a
// worker still waits on it must not wait for that worker, nor let it touch a dead object.
RequestQueue& Requests() {
  static auto* queue = new RequestQueue;
  return *queue;
}

struct Wakeup {
  std::mutex lock;  // held while the wakeup runs, so that replacing it waits for a running one
  std::function<void()> call;
};

Wakeup& CurrentWakeup() {
  static auto* wakeup = new Wakeup;
  return *wakeup;
}

struct ExceptionHandler {
  std::mutex lock;
  std::function<void(std::exception_ptr)> handler;
};

ExceptionHandler& CurrentExceptionHandler() {
  static auto* current = new ExceptionHandler;
  return *current;
}

void WriteToStandardError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
  } catch (...) {
    std::cerr << "Unknown exception\n";
  }
}

std::exception_ptr RunCatching(const std::function<void()>& method) {
  try {
    method();
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

}  // namespace

TThread::TThread() = default;

TThread::~TThread() {
  if (!worker_.joinable()) return;
  WaitFor();
  worker_.join();
}

void TThread::Resume() {
  if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
}

void TThread::WaitFor() {
  if (!worker_.joinable()) return;
  RequestQueue& queue = Requests();
  const bool serveRequests = IsMainThread();
  std::unique_lock lock(queue.lock);
  while (!finished_) {
    if (serveRequests && !queue.pending.empty()) {
      lock.unlock();
      CheckSynchronize();
      lock.lock();
    } else {
      queue.changed.wait(lock);
    }
  }
}

void TThread::Run() {
  if (std::exception_ptr error = RunCatching([this] { Execute(); })) {
    // Moved, so that only the main thread ever holds the exception afterwards.
    Queue([error = std::move(error)] { std::rethrow_exception(error); });
  }
  RequestQueue& queue = Requests();
  {
    std::lock_guard guard(queue.lock);
    finished_ = true;
  }
  queue.changed.notify_all();
}

void Queue(std::function<void()> method) {
  RequestQueue& queue = Requests();
  {
    std::lock_guard guard(queue.lock);
    queue.pending.push_back(std::move(method));
  }
  queue.changed.notify_all();
  Wakeup& wakeup = CurrentWakeup();
  std::lock_guard guard(wakeup.lock);
  if (wakeup.call) wakeup.call();
}

void CheckSynchronize() {
  if (!IsMainThread()) throw std::logic_error("CheckSynchronize called outside the main thread");
  RequestQueue& queue = Requests();
  std::unique_lock lock(queue.lock);
  // Counting the requests present at the start keeps a request that queues another from
  // keeping this call busy for good; popping them one at a time keeps them in order when a
  // request serves the queue itself.
  for (std::size_t count = queue.pending.size(); count > 0 && !queue.pending.empty(); --count) {
    std::function<void()> request = std::move(queue.pending.front());
    queue.pending.pop_front();
    lock.unlock();
    HandleApplicationException(RunCatching(request));
    lock.lock();
  }
}

void SetSynchronizeWakeup(std::function<void()> wakeup) {
  Wakeup& current = CurrentWakeup();
  std::lock_guard guard(current.lock);
  current.call = std::move(wakeup);
}

void HandleApplicationException(std::exception_ptr error) noexcept {
  if (!error) return;
  try {
    ExceptionHandler& current = CurrentExceptionHandler();
    std::function<void(std::exception_ptr)> handler;
    {
      std::lock_guard guard(current.lock);
      handler = current.handler;
    }
    // Outside the lock: a report may run a nested event loop that reports again.
    if (handler) {
      handler(error);
    } else {
      WriteToStandardError(error);
    }
  } catch (...) {
    // A report that fails must not take the program down with it.
  }
}

void SetApplicationExceptionHandler(std::function<void(std::exception_ptr)> handler) {
  ExceptionHandler& current = CurrentExceptionHandler();
  std::lock_guard guard(current.lock);
  current.handler = std::move(handler);
}

bool IsMainThread() {
  return std::this_thread::get_id() == MainThreadId();
}

}  // namespace platform
