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
      {&serial_icounter_struct::cts, EV_CTS, 0},
      {&serial_icounter_struct::dsr, EV_DSR, 0},
      {&serial_icounter_struct::dcd, EV_RLSD, 0},
      {&serial_icounter_struct::rng, EV_RING, 0},
      {&serial_icounter_struct::brk, EV_BREAK, CE_BREAK},
      {&serial_icounter_struct::frame, EV_ERR, CE_FRAME},
      {&serial_icounter_struct::parity, EV_ERR, CE_RXPARITY},
      {&serial_icounter_struct::overrun, EV_ERR, CE_OVERRUN},
      {&serial_icounter_struct::buf_overrun, EV_ERR, CE_RXOVER},
  };
  uint32_t events = 0;
  for (const TCounter& counter : kCounters) {
    if (after.*counter.count != before.*counter.count) {
      events |= counter.event;
      errors |= counter.error;
    }
  }
  return events;
}

}  // namespace comms::posix
