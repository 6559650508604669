#include "ui/MainThreadRequests.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <atomic>

#include "platform/Thread.h"
#include "ui/ExceptionReport.h"

namespace ui {
namespace {

constexpr char kServerName[] = "mainThreadRequests";

// Lives as a child of the application, so the hooks end before the application does.
class RequestServer : public QObject {
 public:
  explicit RequestServer(QObject* application) : QObject(application) {
    setObjectName(kServerName);
    platform::SetApplicationExceptionHandler(ReportException);
    platform::SetSynchronizeWakeup([this] { Wake(); });
  }

  ~RequestServer() override {
    // Returns only when no worker is inside Wake any more, so none posts to a dead object.
    platform::SetSynchronizeWakeup({});
    platform::SetApplicationExceptionHandler({});
  }

  // Any thread. One posted call serves every request queued before it runs, so a burst of
  // requests costs one event.
  void Wake() {
    if (servePosted_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this, [this] { Serve(); }, Qt::QueuedConnection);
  }

 private:
  void Serve() {
    // Cleared first: a request queued from here on posts the next call.
    servePosted_ = false;
    Guard([] { platform::CheckSynchronize(); });
  }

  std::atomic<bool> servePosted_{false};
};

}  // namespace

void ServeMainThreadRequests() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application->findChild<QObject*>(kServerName, Qt::FindDirectChildrenOnly)) return;
  // Requests made before the loop was listening get their wakeup now.
  (new RequestServer(application))->Wake();
}

}  // namespace ui
