#include "comms/SyncEvent.h"

#include <gtest/gtest.h>

#include <thread>

namespace comms {
namespace {

TEST(TSyncEvent, StaysSignalledUntilReset) {
  TSyncEvent event;
  EXPECT_FALSE(event.IsSet());
  event.Set();
  event.Wait();
  event.Wait();
  EXPECT_TRUE(event.IsSet());
  event.Reset();
  EXPECT_FALSE(event.IsSet());
  EXPECT_TRUE(TSyncEvent(true).IsSet());
}

TEST(TSyncEvent, WaitForAnyAnswersTheLowestSignalledIndex) {
  TSyncEvent stop, done(true);
  EXPECT_EQ(TSyncEvent::WaitForAny({&stop, &done}), 1u);
  stop.Set();
  EXPECT_EQ(TSyncEvent::WaitForAny({&stop, &done}), 0u);  // both: the first wins
}

TEST(TSyncEvent, WaitForAnyWakesWhenAnotherThreadSignals) {
  TSyncEvent first, second;
  std::thread setter([&] { second.Set(); });
  EXPECT_EQ(TSyncEvent::WaitForAny({&first, &second}), 1u);
  setter.join();
}

}  // namespace
}  // namespace comms
