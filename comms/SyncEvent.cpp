#include "comms/SyncEvent.h"

namespace comms {
namespace {

// Waits for any of several events share one condition: a Set wakes them all to look again.
// Only event threads wait this way, so the wake-ups stay few.
std::mutex& AnyMutex() {
  static std::mutex mutex;
  return mutex;
}
std::condition_variable& AnyChanged() {
  static std::condition_variable changed;
  return changed;
}

}  // namespace

void TSyncEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
    changed_.notify_all();
  }
  // `this` may be gone from here on: the waiter can release it as soon as it sees the signal.
  std::lock_guard lock(AnyMutex());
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
  for (;;) {
    size_t index = 0;
    for (const TSyncEvent* event : events) {
      if (event->IsSet()) return index;
      ++index;
    }
    AnyChanged().wait(lock);
  }
}

}  // namespace comms
