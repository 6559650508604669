#include "comms/SyncEvent.h"

namespace comms {
namespace {

// Waits for any of several events share one condition: a Set of an event that such a wait
// includes wakes them all to look again. Only event threads wait this way, so few wake.
// Both are never destroyed: a process that ends through exit() while an event thread still
// waits here (the toolkit does so when the display goes away) must not wait for that thread.
std::mutex& AnyMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::condition_variable& AnyChanged() {
  static auto* changed = new std::condition_variable;
  return *changed;
}

}  // namespace

void TSyncEvent::Set() {
  bool anyWaiters = false;
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
    changed_.notify_all();
    anyWaiters = anyWaiters_ > 0;
  }
  // `this` may be gone from here on: the waiter can release it as soon as it sees the signal.
  if (!anyWaiters) return;
  // Passing through the lock orders this Set after a waiter's look or before it; the
  // notification itself goes out after the lock, so the woken waiter does not block on it.
  { std::lock_guard lock(AnyMutex()); }
  AnyChanged().notify_all();
}

void TSyncEvent::Reset() {
  std::lock_guard lock(mutex_);
  signalled_ = false;
}

bool TSyncEvent::IsSet() const {
  std::lock_guard lock(mutex_);
  return signalled_;
}

void TSyncEvent::Wait() const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return signalled_; });
}

size_t TSyncEvent::WaitForAny(std::initializer_list<const TSyncEvent*> events) {
  std::unique_lock lock(AnyMutex());
  // Announced before the first look, so a Set that this look misses sees the waiter.
  for (const TSyncEvent* event : events) ++event->anyWaiters_;
  size_t found = events.size();
  while (found == events.size()) {
    size_t index = 0;
    for (const TSyncEvent* event : events) {
      if (event->IsSet()) {
        found = index;
        break;
      }
      ++index;
    }
    if (found == events.size()) AnyChanged().wait(lock);
  }
  for (const TSyncEvent* event : events) --event->anyWaiters_;
  return found;
}

}  // namespace comms
