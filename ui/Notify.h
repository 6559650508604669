#pragma once

#include <functional>

class QObject;

namespace ui {

// A notification bound to its receiver, called with the object whose event it is.
// An empty function is an unassigned handler and is skipped. Plain callbacks rather than
// Qt signals, because a handler's exception has to travel back to whoever caused the event.
using TNotifyEvent = std::function<void(QObject* Sender)>;

inline void Notify(const TNotifyEvent& handler, QObject* sender) {
  if (handler) handler(sender);
}

}  // namespace ui
