#include "app/SessionEnd.h"

#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

namespace {

// Windows sends WM_ENDSESSION to every top-level window of the program and ends the program
// once they are answered, so the window is destroyed (and saves) at the first of them. The
// filter belongs to the window and goes with it.
class TSessionEndFilter : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit TSessionEndFilter(std::unique_ptr<QWidget>& window)
      : QObject(window.get()), window_(window) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override {
    const auto* msg = static_cast<const MSG*>(message);
    if (eventType != "windows_generic_MSG" || msg->message != WM_ENDSESSION || !msg->wParam) {
      return false;
    }
    *result = 0;
    window_.reset();  // destroys this filter too: nothing of it is used after this
    QCoreApplication::quit();
    return true;
  }

 private:
  std::unique_ptr<QWidget>& window_;
};

}  // namespace

// The query before it (WM_QUERYENDSESSION) is left to Qt, which agrees: only the end itself,
// once every program has agreed, ends the window.
void CloseOnSessionEnd(std::unique_ptr<QWidget>& window) {
  new TSessionEndFilter(window);
}
