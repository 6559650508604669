#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

#include "comms/SyncEvent.h"
#include "tests/support/WaitUntil.h"

// Two events and a wait on them, run on a thread of its own, so that a test can bound the
// wait with a deadline: a wait that never returns fails the test instead of hanging it. The
// thread shares the events, so a wait that is still blocked when the test ends is left behind
// without touching anything that is gone.
class TWaiter {
 public:
  struct TShared {
    comms::TSyncEvent first, second;
    std::atomic<long> systemId{0};  // for a wait that tells which thread it blocks
    std::atomic<bool> returned{false};
    size_t result = 0;
  };
  using TWait = std::function<size_t(TShared&)>;

  TWaiter(std::function<void(TShared&)> prepare, TWait wait)
      : shared_(std::make_shared<TShared>()) {
    prepare(*shared_);
    thread_ = std::thread([shared = shared_, wait = std::move(wait)] {
      shared->result = wait(*shared);
      shared->returned = true;
    });
  }
  explicit TWaiter(TWait wait) : TWaiter([](TShared&) {}, std::move(wait)) {}
  ~TWaiter() {
    if (shared_->returned) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }
  TWaiter(const TWaiter&) = delete;
  TWaiter& operator=(const TWaiter&) = delete;

  TShared& Events() { return *shared_; }
  // Waits until the wait returned; answers whether it did before the deadline.
  bool Returned(std::chrono::milliseconds deadline = std::chrono::seconds(5)) const {
    return WaitUntil([&] { return shared_->returned.load(); }, deadline);
  }
  // What the wait answered; only after Returned() held.
  size_t Result() const { return shared_->result; }

 private:
  std::shared_ptr<TShared> shared_;
  std::thread thread_;
};
