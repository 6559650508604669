#pragma once

#include <functional>
#include <mutex>

namespace comms {

// What a device knows of its line going away (a USB adapter pulled, a receiver's end hung
// up): told once, by whichever thread sees it first, and passed to the one who watches. A
// watch set after the loss is told at once, so no loss goes unseen between an open and the
// watch that follows it.
class TLineLoss {
 public:
  using TWatch = std::function<void(int error)>;

  // From any thread; only the first loss counts. The watch runs on the calling thread and
  // must not call the device.
  void Report(int error);
  void Watch(TWatch watch);
  // The error the line went away with; 0 while it is there.
  int Error() const;

 private:
  mutable std::mutex mutex_;
  int error_ = 0;
  TWatch watch_;
};

}  // namespace comms
