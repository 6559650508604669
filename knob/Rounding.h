#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace knob {

// The knob's angle arithmetic is done in extended precision (long double: a 64-bit significand
// on x86) and rounded to the nearest integer with ties to even, so that every platform puts
// the pointer on the same pixels and maps the same mouse angle to the same position.
inline constexpr long double kPi = std::numbers::pi_v<long double>;

// Nearest integer, ties to even (0.5 to 0, 1.5 and 2.5 to 2): the default rounding mode, which
// the program never changes.
inline std::int64_t Round(long double value) {
  return std::llrint(value);
}

// Positions, ranges and sums of them wrap around at 32 bits instead of overflowing.
inline std::int32_t Wrap32(std::int64_t value) {
  return static_cast<std::int32_t>(value);
}

}  // namespace knob
