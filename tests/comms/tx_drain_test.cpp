#include "comms/posix/TxDrain.h"

#include <gtest/gtest.h>

#include <chrono>

namespace comms::posix {
namespace {

using std::chrono::milliseconds;

TEST(NextTxCheck, FollowsTheLineWhileItMovesWithinFloorAndCeiling) {
  const struct {
    uint32_t queued, queuedBefore;
    milliseconds previous;
    uint32_t baud;
    milliseconds next;
  } cases[] = {
      {12, 0, milliseconds(0), 1200, milliseconds(100)},      // first look: when it should be sent
      {1, 0, milliseconds(0), 115200, kTxCheckFloor},         // a byte at 115200: never below 10 ms
      {4096, 0, milliseconds(0), 110, kTxCheckCeiling},       // minutes of bytes: still look
      {96, 200, milliseconds(400), 9600, milliseconds(100)},  // shrinking: the line moves
      {97, 97, milliseconds(10), 9600, milliseconds(20)},     // held: the wait doubles
      {97, 97, milliseconds(400), 9600, kTxCheckCeiling},     // up to the ceiling
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextTxCheck(c.queued, c.queuedBefore, c.previous, c.baud, 10), c.next)
        << c.queued << " bytes at " << c.baud << " baud";
  }
}

TEST(NextTxCheck, AUartHeldAMinuteAt115200IsLookedAtAFewTimesASecond) {
  milliseconds waited(0);
  milliseconds wait(0);
  int looks = 0;
  while (waited < std::chrono::minutes(1)) {
    wait = NextTxCheck(16, 16, wait, 115200, 10);
    waited += wait;
    ++looks;
  }
  EXPECT_LE(looks, 60 * 1000 / kTxCheckCeiling.count() + 10);
}

}  // namespace
}  // namespace comms::posix
