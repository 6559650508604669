#pragma once

#include <linux/serial.h>

#include <cstdint>

namespace comms::posix {

// The line events, and the error flags to gather, that a UART's interrupt counters show
// between two readings: modem-line changes, breaks and receive errors.
uint32_t LineEventsBetween(const serial_icounter_struct& before,
                           const serial_icounter_struct& after, uint32_t& errors);

}  // namespace comms::posix
