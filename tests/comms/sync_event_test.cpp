/*
 * Checks that a set event stays set through waits until Reset, and that a wait on several events
 * answers the index of the lowest one set. Each TWaiter takes one callable that signals and one
 * that waits on the same pair of events; its result is read once Returned has confirmed that the
 * wait ended.
 */
#include "comms/SyncEvent.h"

#include <gtest/gtest.h>

#include "Waiter.h"

namespace comms {
namespace {

TEST(TSyncEvent, StaysSignalledUntilReset) {
  TWaiter waiter([](TWaiter::TShared& events) { events.first.Set(); },
                 [](TWaiter::TShared& events) {
                   events.first.Wait();
                   // Returns only if the wait before it left the event set.
                   events.first.Wait();
                   return size_t{0};
                 });
  ASSERT_TRUE(waiter.Returned());
  TSyncEvent& event = waiter.Events().first;
  EXPECT_TRUE(event.IsSet());
  event.Reset();
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(TSyncEvent().IsSet());
  EXPECT_TRUE(TSyncEvent(true).IsSet());
}

TEST(TSyncEvent, WaitForAnyAnswersTheLowestSignalledIndex) {
  TWaiter second([](TWaiter::TShared& events) { events.second.Set(); },
                 [](TWaiter::TShared& events) {
                   return TSyncEvent::WaitForAny({&events.first, &events.second});
                 });
  ASSERT_TRUE(second.Returned());
  EXPECT_EQ(second.Result(), 1u);
  TWaiter both(
      [](TWaiter::TShared& events) {
        events.first.Set();
        events.second.Set();
      },
      [](TWaiter::TShared& events) {
        return TSyncEvent::WaitForAny({&events.first, &events.second});
      });
  ASSERT_TRUE(both.Returned());
  EXPECT_EQ(both.Result(), 0u);  // both: the first wins
}

}  // namespace
}  // namespace comms
