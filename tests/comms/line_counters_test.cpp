/*
 * Checks how two snapshots of the serial counters become line events and errors: the returned mask
 * holds the events, while errors are added to a value the caller passes in. The first test moves
 * one counter per case, the second compares a snapshot with itself.
 */
#include "comms/posix/LineCounters.h"

#include <gtest/gtest.h>

#include "comms/SerialDevice.h"

namespace comms::posix {
namespace {

TEST(LineEventsBetween, EachCounterThatMovedGivesItsEventAndError) {
  const struct {
    const char* name;
    int serial_icounter_struct::*count;
    uint32_t event;
    // The four cases that share kEvErr are told apart by this bit alone.
    uint32_t error;
  } cases[] = {
      {"cts", &serial_icounter_struct::cts, kEvCts, 0},
      {"dsr", &serial_icounter_struct::dsr, kEvDsr, 0},
      {"dcd", &serial_icounter_struct::dcd, kEvRlsd, 0},
      {"ring", &serial_icounter_struct::rng, kEvRing, 0},
      {"break", &serial_icounter_struct::brk, kEvBreak, kCeBreak},
      {"frame", &serial_icounter_struct::frame, kEvErr, kCeFrame},
      {"parity", &serial_icounter_struct::parity, kEvErr, kCeRxParity},
      {"overrun", &serial_icounter_struct::overrun, kEvErr, kCeOverrun},
      {"buffer_overrun", &serial_icounter_struct::buf_overrun, kEvErr, kCeRxOver},
  };
  for (const auto& c : cases) {
    serial_icounter_struct before{};
    before.rx = 10;
    serial_icounter_struct after = before;
    after.rx = 20;  // plain traffic is no line event
    // Three steps between two looks still give the plain event bit, not a count.
    after.*c.count += 3;
    uint32_t errors = kCeBreak;  // gathered errors are kept, not replaced
    EXPECT_EQ(LineEventsBetween(before, after, errors), c.event) << c.name;
    EXPECT_EQ(errors, kCeBreak | c.error) << c.name;
  }
}

TEST(LineEventsBetween, NothingMovedNothingReported) {
  // With cts at 5, a result drawn from totals instead of differences would report CTS here.
  serial_icounter_struct counters{};
  counters.cts = 5;
  counters.tx = 7;
  uint32_t errors = 0;
  EXPECT_EQ(LineEventsBetween(counters, counters, errors), 0u);
  EXPECT_EQ(errors, 0u);
}

}  // namespace
}  // namespace comms::posix
