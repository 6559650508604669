/*
 * Compares two readings of the interrupt counters through a table that pairs each counter with its
 * event and error flag.
 */
#include "comms/posix/LineCounters.h"

#include "comms/SerialDevice.h"

namespace comms::posix {

uint32_t LineEventsBetween(const serial_icounter_struct& before,
                           const serial_icounter_struct& after, uint32_t& errors) {
  struct TCounter {
    int serial_icounter_struct::*count;
    uint32_t event;
    uint32_t error;
  };
  static constexpr TCounter kCounters[] = {
      {&serial_icounter_struct::cts, kEvCts, 0},
      {&serial_icounter_struct::dsr, kEvDsr, 0},
      {&serial_icounter_struct::dcd, kEvRlsd, 0},
      {&serial_icounter_struct::rng, kEvRing, 0},
      {&serial_icounter_struct::brk, kEvBreak, kCeBreak},
      {&serial_icounter_struct::frame, kEvErr, kCeFrame},
      {&serial_icounter_struct::parity, kEvErr, kCeRxParity},
      {&serial_icounter_struct::overrun, kEvErr, kCeOverrun},
      {&serial_icounter_struct::buf_overrun, kEvErr, kCeRxOver},
  };
  uint32_t events = 0;
  for (const TCounter& counter : kCounters) {
    // Testing for inequality still sees a change when a counter wraps round; several counts
    // between the readings give one flag.
    if (after.*counter.count != before.*counter.count) {
      events |= counter.event;
      // Flags are only added, so those the caller gathered earlier survive: frame going from 3 to
      // 4 adds kCeFrame here and kEvErr to the result.
      errors |= counter.error;
    }
  }
  return events;
}

}  // namespace comms::posix
