/*
 * Keeps the first nonzero loss error and runs the watch under the mutex, so a watch that calls
 * back into this object deadlocks.
 */
#include "comms/LineLoss.h"

#include <utility>

namespace comms {

void TLineLoss::Report(int error) {
  std::lock_guard lock(mutex_);
  if (error_ != 0) return;
  error_ = error;
  if (watch_) watch_(error);
}

void TLineLoss::Watch(TWatch watch) {
  std::lock_guard lock(mutex_);
  watch_ = std::move(watch);
  if (error_ != 0 && watch_) watch_(error_);
}

int TLineLoss::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

}  // namespace comms
