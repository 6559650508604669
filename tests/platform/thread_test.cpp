#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Exception.h"
#include "tests/support/TestWorker.h"

namespace {

using namespace std::chrono_literals;

std::string MessageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Counts the wakeups, so the test body can wait until a request is queued.
class WakeupCounter {
 public:
  void Notify() {
    std::lock_guard guard(lock_);
    ++count_;
    lastThread_ = std::this_thread::get_id();
    changed_.notify_all();
  }
  bool WaitUntil(int count) {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, 10s, [&] { return count_ >= count; });
  }
  int Count() {
    std::lock_guard guard(lock_);
    return count_;
  }
  std::thread::id LastThread() {
    std::lock_guard guard(lock_);
    return lastThread_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int count_ = 0;
  std::thread::id lastThread_;
};

// The test body plays the main thread: it pumps CheckSynchronize or waits in WaitFor.
class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetSynchronizeWakeup([this] { wakeups_.Notify(); });
    platform::SetApplicationExceptionHandler([this](std::exception_ptr error) {
      reportedOnMainThread_ = reportedOnMainThread_ && platform::IsMainThread();
      reported_.push_back(MessageOf(error));
    });
  }
  void TearDown() override {
    platform::CheckSynchronize();
    platform::SetSynchronizeWakeup({});
    platform::SetApplicationExceptionHandler({});
    EXPECT_TRUE(reportedOnMainThread_);
  }

  WakeupCounter wakeups_;
  std::vector<std::string> reported_;
  bool reportedOnMainThread_ = true;
};

TEST_F(ThreadTest, MainThreadIsTheOneThatRunsTheTests) {
  EXPECT_TRUE(platform::IsMainThread());
  bool onWorker = true;
  std::thread([&] { onWorker = platform::IsMainThread(); }).join();
  EXPECT_FALSE(onWorker);
}

TEST_F(ThreadTest, ARequestRunsOnTheMainThreadWhileTheWorkerWaitsForIt) {
  int value = 0;
  std::atomic<int> seenByWorker{-1};
  bool ranOnMainThread = false;
  TTestWorker worker([&] {
    QueueAndAwait([&] {
      value = 42;
      ranOnMainThread = platform::IsMainThread();
    });
    seenByWorker = value;
  });
  worker.Resume();
  ASSERT_TRUE(wakeups_.WaitUntil(1));
  EXPECT_NE(wakeups_.LastThread(), std::this_thread::get_id());
  EXPECT_EQ(seenByWorker, -1);
  EXPECT_EQ(value, 0);

  platform::CheckSynchronize();
  worker.WaitFor();
  EXPECT_TRUE(ranOnMainThread);
  EXPECT_EQ(seenByWorker, 42);
  EXPECT_EQ(wakeups_.Count(), 1);
}

// The worker is never the one to hear of it: it goes on to its next request, and the failure
// reaches the report on the main thread (TearDown checks where).
TEST_F(ThreadTest, ExceptionFromARequestIsReportedAndTheWorkerCarriesOn) {
  bool carriedOn = false;
  TTestWorker worker([&] {
    QueueAndAwait([] { throw platform::Exception("Unable to read com port: 5"); });
    QueueAndAwait([&] { carriedOn = true; });
  });
  worker.Resume();
  worker.WaitFor();
  EXPECT_EQ(reported_, std::vector<std::string>{"Unable to read com port: 5"});
  EXPECT_TRUE(carriedOn);
}

TEST_F(ThreadTest, RequestsRunInOrderWithOnesAWorkerWaitsForAndReportTheirErrors) {
  std::vector<int> order;
  TTestWorker worker([&] {
    platform::Queue([&] { order.push_back(1); });
    platform::Queue([] { throw platform::Exception("Queued failure"); });
    QueueAndAwait([&] { order.push_back(2); });
    platform::Queue([&] { order.push_back(3); });
  });
  worker.Resume();
  ASSERT_TRUE(wakeups_.WaitUntil(3));  // past both queued requests, none of them run yet
  EXPECT_TRUE(order.empty());
  worker.WaitFor();
  platform::CheckSynchronize();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(reported_, std::vector<std::string>{"Queued failure"});
}

TEST_F(ThreadTest, QueueOnTheMainThreadRunsOnlyAtTheNextCheck) {
  std::string trace;
  platform::Queue([&] {
    trace += 'a';
    platform::Queue([&] { trace += 'c'; });
  });
  platform::Queue([&] { trace += 'b'; });
  EXPECT_EQ(trace, "");
  EXPECT_EQ(wakeups_.Count(), 2);

  platform::CheckSynchronize();
  EXPECT_EQ(trace, "ab");  // what a request queues waits for the next check
  platform::CheckSynchronize();
  EXPECT_EQ(trace, "abc");
}

TEST_F(ThreadTest, ARequestThatServesTheQueueKeepsTheOrder) {
  std::string trace;
  platform::Queue([&] {
    trace += 'a';
    platform::CheckSynchronize();
  });
  platform::Queue([&] { trace += 'b'; });
  platform::Queue([&] { trace += 'c'; });
  platform::CheckSynchronize();
  EXPECT_EQ(trace, "abc");
}

TEST_F(ThreadTest, CheckSynchronizeRefusesToRunRequestsOnAnotherThread) {
  bool ran = false;
  platform::Queue([&] { ran = true; });
  bool refused = false;
  std::thread([&] {
    try {
      platform::CheckSynchronize();
    } catch (const std::logic_error&) {
      refused = true;
    }
  }).join();
  EXPECT_TRUE(refused);
  EXPECT_FALSE(ran);
  platform::CheckSynchronize();
  EXPECT_TRUE(ran);
}

TEST_F(ThreadTest, ExceptionEscapingExecuteIsReportedOnTheMainThread) {
  TTestWorker worker([] { throw platform::Exception("TTestWorker failed"); });
  worker.Resume();
  worker.WaitFor();
  platform::CheckSynchronize();
  EXPECT_EQ(reported_, std::vector<std::string>{"TTestWorker failed"});
}

TEST_F(ThreadTest, WaitForOnTheMainThreadServesTheWorkersRequests) {
  int served = 0;
  TTestWorker worker([&] {
    for (int i = 0; i < 3; ++i) QueueAndAwait([&] { ++served; });
  });
  worker.Resume();
  worker.WaitFor();  // no pump: only the wait itself can let the worker through
  EXPECT_EQ(served, 3);
}

TEST_F(ThreadTest, NeverResumedThreadIsNeitherWaitedForNorStarted) {
  bool ran = false;
  {
    TTestWorker worker([&] { ran = true; });
    worker.WaitFor();
  }
  EXPECT_FALSE(ran);
}

TEST_F(ThreadTest, WorkerThatFinishedOnItsOwnIsDestroyedAtOnce) {
  int runs = 0;
  {
    TTestWorker worker([&] { ++runs; });
    worker.Resume();
    worker.WaitFor();
    worker.Resume();  // a second start does nothing
  }
  EXPECT_EQ(runs, 1);
}

// Makes one request; has no destructor of its own, so destroying it leaves the wait to the
// base class while the worker is blocked in the request.
std::atomic<int> oneRequestRuns{0};

class OneRequest : public platform::TThread {
 protected:
  void Execute() override {
    QueueAndAwait([] { ++oneRequestRuns; });
  }
};

TEST_F(ThreadTest, DestroyingAThreadBlockedInARequestServesItAndStops) {
  oneRequestRuns = 0;
  {
    OneRequest worker;
    worker.Resume();
    ASSERT_TRUE(wakeups_.WaitUntil(1));
    EXPECT_EQ(oneRequestRuns, 0);
  }
  EXPECT_EQ(oneRequestRuns, 1);
}

TEST_F(ThreadTest, ManyWorkersAreServedOneRequestAtATime) {
  constexpr int kWorkers = 8;
  constexpr int kRequests = 200;
  int total = 0;  // plain int: only the main thread may touch it
  bool allOnMainThread = true;
  std::vector<std::unique_ptr<TTestWorker>> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.push_back(std::make_unique<TTestWorker>([&] {
      for (int i = 0; i < kRequests; ++i) {
        QueueAndAwait([&] {
          ++total;
          allOnMainThread = allOnMainThread && platform::IsMainThread();
        });
      }
    }));
  }
  for (auto& worker : workers) worker->Resume();
  for (auto& worker : workers) worker->WaitFor();
  EXPECT_EQ(total, kWorkers * kRequests);
  EXPECT_TRUE(allOnMainThread);
}

TEST(ApplicationExceptionReport, DefaultWritesTheMessageToStandardError) {
  testing::internal::CaptureStderr();
  platform::HandleApplicationException(
      std::make_exception_ptr(platform::Exception("Unable to open com port: 2")));
  platform::HandleApplicationException(std::make_exception_ptr(42));
  platform::HandleApplicationException(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Unable to open com port: 2\nUnknown exception\n");
}

// The report is noexcept: a throw that escaped it would end this program, so getting past
// the calls is the check, and the count shows that the handler did run and raise each time.
TEST(ApplicationExceptionReport, AFailingHandlerIsAbsorbed) {
  int calls = 0;
  platform::SetApplicationExceptionHandler([&](std::exception_ptr) {
    ++calls;
    throw 1;
  });
  platform::HandleApplicationException(std::make_exception_ptr(platform::Exception("Lost")));
  platform::HandleApplicationException(std::make_exception_ptr(platform::Exception("Lost")));
  platform::SetApplicationExceptionHandler({});
  EXPECT_EQ(calls, 2);
}

}  // namespace
