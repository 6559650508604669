/*
 * Computes one wait purely from the caller's figures and keeps no state between looks.
 */
#include "comms/posix/TxDrain.h"

#include <algorithm>

namespace comms::posix {

std::chrono::milliseconds NextTxCheck(uint32_t queued, uint32_t queuedBefore,
                                      std::chrono::milliseconds previous, uint32_t baud,
                                      uint32_t bitsPerChar) {
  using std::chrono::milliseconds;
  if (previous.count() == 0 || queued < queuedBefore) {
    const uint64_t bits = uint64_t{queued} * bitsPerChar;
    // Rounded up: 100 bytes of 10 bits at 9600 baud give 105 ms, not 104. baud must not be 0.
    const milliseconds lineTime((bits * 1000 + baud - 1) / baud);
    return std::clamp(lineTime, kTxCheckFloor, kTxCheckCeiling);
  }
  return std::clamp(previous * 2, kTxCheckFloor, kTxCheckCeiling);
}

}  // namespace comms::posix
