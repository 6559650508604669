#pragma once

#include <chrono>
#include <cstdint>

namespace comms::posix {

// The kernel tells nobody when a UART's transmitter has drained, so the device looks at its
// output queue from time to time. The looks follow the line's own time scale and never come
// faster than kTxCheckFloor: while the queue shrinks, the next look is when the bytes left
// should have gone; while it does not (flow control holds the line), the wait doubles up to
// kTxCheckCeiling, so a line stalled for an hour costs a few looks a second.
inline constexpr std::chrono::milliseconds kTxCheckFloor{10};
inline constexpr std::chrono::milliseconds kTxCheckCeiling{500};

// The wait before the next look. queued: bytes the queue holds now; queuedBefore: at the last
// look; previous: the last wait, 0 at the first look of a drain.
std::chrono::milliseconds NextTxCheck(uint32_t queued, uint32_t queuedBefore,
                                      std::chrono::milliseconds previous, uint32_t baud,
                                      uint32_t bitsPerChar);

}  // namespace comms::posix
