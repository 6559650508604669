#pragma once

namespace knob {

// The pointer's sweep, in whole degrees counter-clockwise from the direction pointing right:
// Min at seven o'clock, Max at five o'clock, larger values clockwise over the top. The sector
// between the two stops, at the bottom, is never pointed at.
inline constexpr int kMinAngle = 240;
inline constexpr int kMaxAngle = -60;
inline constexpr int kSweep = kMinAngle - kMaxAngle;

}  // namespace knob
