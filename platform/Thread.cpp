#include "platform/Thread.h"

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
  try {
    Execute();
  } catch (...) {
    // Handed over, so that only the main thread ever holds the exception afterwards.
    Queue([error = std::current_exception()] { std::rethrow_exception(error); });
  }
  RequestQueue& queue = Requests();
  {
    std::lock_guard guard(queue.lock);
    finished_ = true;
  }
  queue.changed.notify_all();
}

}  // namespace platform
