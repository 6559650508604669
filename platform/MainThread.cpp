#include "platform/MainThread.h"

#include <cstddef>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/ApplicationException.h"
#include "platform/RequestQueue.h"

namespace platform {
namespace {

const std::thread::id& MainThreadId() {
  static const std::thread::id id = std::this_thread::get_id();
  return id;
}

// Fixes the main thread during static initialisation, before any worker can exist.
[[maybe_unused]] const std::thread::id& mainThreadAtStart = MainThreadId();

struct Wakeup {
  std::mutex lock;  // held while the wakeup runs, so that replacing it waits for a running one
  std::function<void()> call;
};

Wakeup& CurrentWakeup() {
  static auto* wakeup = new Wakeup;
  return *wakeup;
}

}  // namespace

RequestQueue& Requests() {
  static auto* queue = new RequestQueue;
  return *queue;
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
    Guard(request);
    lock.lock();
  }
}

void SetSynchronizeWakeup(std::function<void()> wakeup) {
  Wakeup& current = CurrentWakeup();
  std::lock_guard guard(current.lock);
  current.call = std::move(wakeup);
}

bool IsMainThread() {
  return std::this_thread::get_id() == MainThreadId();
}

}  // namespace platform
