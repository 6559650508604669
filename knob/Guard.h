#pragma once

#include <exception>
#include <functional>
#include <utility>

class QObject;

namespace knob {

// A notification bound to its receiver, called with the knob whose event it is; an empty
// function is an unassigned handler and is skipped. Plain callbacks rather than Qt signals, so
// that a handler's exception travels back to whoever changed the knob.
using TNotifyEvent = std::function<void(QObject* Sender)>;

inline void Notify(const TNotifyEvent& handler, QObject* sender) {
  if (handler) handler(sender);
}

// Where the knob sends an exception that a handler raised during a user's action, since none
// may leave through Qt's event dispatch: the application's report. Without one set, the
// message goes to standard error.
void SetExceptionReport(std::function<void(std::exception_ptr)> report);

// Runs one entry from Qt into the knob; an exception that escapes it goes to the report.
void ReportException(std::exception_ptr error) noexcept;
template <class Action>
void Guard(Action&& action) noexcept {
  try {
    std::forward<Action>(action)();
  } catch (...) {
    ReportException(std::current_exception());
  }
}

}  // namespace knob
