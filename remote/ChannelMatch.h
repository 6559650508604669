#pragma once

#include <cstdint>
#include <optional>

#include "remote/ChannelControl.h"

namespace remote {

// The channel whose frequency lies nearest to hz, provided it lies no farther than
// toleranceHz; of two equally near, the lower channel number. Empty when none is that near.
std::optional<int> ChannelNear(const TChannelFrequencies& channels, std::int64_t hz,
                               std::int64_t toleranceHz);

}  // namespace remote
