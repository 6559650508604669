#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Thread.h"
#include "tests/support/WaitUntil.h"

// The test plays the main thread's event loop: it runs the workers' requests until the
// condition holds or the deadline passes, and answers whether it held.
template <typename Condition>
bool RunRequestsUntil(Condition condition,
                      std::chrono::milliseconds deadline = std::chrono::seconds(5)) {
  return WaitUntil(
      [&] {
        platform::CheckSynchronize();
        return condition();
      },
      deadline);
}

// Records what the application's exception report would show, and counts the requests
// made of the main thread.
class TMainThreadProbe {
 public:
  TMainThreadProbe() {
    platform::SetApplicationExceptionHandler([this](std::exception_ptr error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        reports_.push_back(e.what());
      }
    });
    platform::SetSynchronizeWakeup([this] { ++requests_; });
  }
  ~TMainThreadProbe() {
    platform::SetSynchronizeWakeup({});
    platform::SetApplicationExceptionHandler({});
  }
  TMainThreadProbe(const TMainThreadProbe&) = delete;
  TMainThreadProbe& operator=(const TMainThreadProbe&) = delete;

  // Reports run on the main thread only, so they need no lock.
  const std::vector<std::string>& Reports() const { return reports_; }
  int Requests() const { return requests_; }

 private:
  std::vector<std::string> reports_;
  std::atomic<int> requests_{0};
};
