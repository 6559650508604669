#include "platform/Thread.h"

#include <exception>
#include <utility>

#include "platform/RequestQueue.h"

namespace platform {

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
  std::exception_ptr error;
  try {
    Execute();
  } catch (...) {
    error = std::current_exception();
  }
  // Handed over only once the handler above has let go of it, so that the main thread holds
  // the exception alone from then on: the worker destroying it while the main thread reads its
  // message is a data race as ThreadSanitizer sees it (the reference count lives in the C++
  // runtime, which it does not watch).
  if (error) Queue([error = std::move(error)] { std::rethrow_exception(error); });
  RequestQueue& queue = Requests();
  {
    std::lock_guard guard(queue.lock);
    finished_ = true;
  }
  queue.changed.notify_all();
}

}  // namespace platform
