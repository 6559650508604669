#pragma once

#include <cstdint>
#include <optional>

#include "remote/ChannelControl.h"

namespace remote {

// How far a requested frequency may lie from a channel's unless set otherwise: wide enough for
// a tracker's Doppler updates of a few kHz, narrower than the channel spacing.
inline constexpr std::int32_t kDefaultToleranceHz = 25000;

// The channel whose frequency lies nearest to hz, provided it lies no farther than
// toleranceHz; of two equally near, the lower channel number. Empty when none is that near.
std::optional<int> ChannelNear(const TChannelFrequencies& channels, std::int64_t hz,
                               std::int64_t toleranceHz);

}  // namespace remote
