#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <initializer_list>
#include <mutex>

namespace comms {

// An in-process manual-reset event: stays signalled from Set until Reset. It costs no file
// descriptor, so a write record can own one cheaply.
class TSyncEvent {
 public:
  explicit TSyncEvent(bool signalled = false) : signalled_(signalled) {}
  TSyncEvent(const TSyncEvent&) = delete;
  TSyncEvent& operator=(const TSyncEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  void Wait() const;

  // Waits until one of the events is signalled and answers the lowest index among the
  // signalled ones, so an earlier event takes precedence over a later one.
  static size_t WaitForAny(std::initializer_list<const TSyncEvent*> events);

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool signalled_;
  // Callers of WaitForAny that include this event: only then must Set wake them.
  mutable std::atomic<int> anyWaiters_{0};
};

}  // namespace comms
