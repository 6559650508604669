/*
 * Worker threads hand closures to the main thread, which runs them as each test turns the Qt event
 * loop with qWaitFor. The tests check that an awaited request finishes before its worker goes on,
 * that an exception from a queued request reaches the reporter, and that a burst keeps its order
 * on one posted event. The fixture installs the server and drains old wakeups first, so that
 * counts and reports belong to the running test.
 */
#include "core/MainThreadRequests.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QThread>
#include <functional>
#include <thread>
#include <vector>

#include "platform/Exception.h"
#include "platform/Thread.h"
#include "tests/support/TestWorker.h"
#include "ui/ExceptionReport.h"

namespace {

// Counts the calls that workers' wakeups post to the object that serves the requests.
class PostedCallCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MetaCall) ++count;
    // False passes the event on to its receiver; true would swallow the wakeup that is being
    // counted.
    return false;
  }
  int count = 0;
};

class MainThreadRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::ServeMainThreadRequests(ui::ShowException);
    QCoreApplication::processEvents();  // the wakeups of earlier tests are served
  }
  ui::RecordingReporter reporter;
};

TEST_F(MainThreadRequestsTest, TheEventLoopRunsARequestAWorkerWaitsFor) {
  bool ran = false;
  bool ranOnGuiThread = false;
  bool workerSawIt = false;
  TTestWorker worker([&] {
    QueueAndAwait([&] {
      ranOnGuiThread = QThread::currentThread() == qApp->thread() && platform::IsMainThread();
      ran = true;
    });
    // Read after the await returns, so it is true only if the request had finished by then, not
    // merely been queued.
    workerSawIt = ran;
  });
  worker.Resume();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 10000));
  worker.WaitFor();
  EXPECT_TRUE(ranOnGuiThread);
  EXPECT_TRUE(workerSawIt);
}

TEST_F(MainThreadRequestsTest, AQueuedRequestThatRaisesIsShownWithTheReport) {
  // The thread is joined before the loop turns, so the request has to outlive the thread that
  // queued it.
  std::thread([] {
    platform::Queue([] { throw platform::Exception("Unable to write com port: 5"); });
  }).join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reporter.Texts().empty(); }, 10000));
  EXPECT_EQ(reporter.Texts(), std::vector<std::string>{"Unable to write com port: 5."});
  EXPECT_EQ(reporter.LastTitle(),
            ui::ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
}

TEST_F(MainThreadRequestsTest, ABurstOfRequestsCostsOneEventAndKeepsItsOrder) {
  core::ServeMainThreadRequests(ui::ShowException);  // a second call adds no second server
  const auto servers = qApp->findChildren<QObject*>("mainThreadRequests");
  ASSERT_EQ(servers.size(), 1);
  PostedCallCounter posted;
  servers.front()->installEventFilter(&posted);

  std::vector<int> order;
  // The main thread blocks in join while all 100 are queued, so no wakeup is served in between and
  // the count can be exactly one.
  std::thread([&] {
    for (int i = 0; i < 100; ++i) platform::Queue([&order, i] { order.push_back(i); });
  }).join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 100; }, 10000));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(posted.count, 1);
}

}  // namespace
