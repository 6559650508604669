#include "core/MainThreadRequests.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <functional>
#include <utility>

#include "platform/Thread.h"

namespace core {
namespace {

constexpr char kServerName[] = "mainThreadRequests";

// Lives as a child of the application, so the hooks end before the application does.
class RequestServer : public QObject {
 public:
  RequestServer(QObject* application, std::function<void(std::exception_ptr)> report)
      : QObject(application) {
    setObjectName(kServerName);
    previousReport_ = platform::SetApplicationExceptionHandler(std::move(report));
    platform::SetSynchronizeWakeup([this] { Wake(); });
  }

  ~RequestServer() override {
    // Returns only when no worker is inside Wake any more, so none posts to a dead object.
    platform::SetSynchronizeWakeup({});
    platform::SetApplicationExceptionHandler(std::move(previousReport_));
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
    platform::Guard([] { platform::CheckSynchronize(); });
  }

  std::atomic<bool> servePosted_{false};
  std::function<void(std::exception_ptr)> previousReport_;
};

}  // namespace

void ServeMainThreadRequests(std::function<void(std::exception_ptr)> report) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application->findChild<QObject*>(kServerName, Qt::FindDirectChildrenOnly)) return;
  // Requests made before the loop was listening get their wakeup now.
  (new RequestServer(application, std::move(report)))->Wake();
}

}  // namespace core
