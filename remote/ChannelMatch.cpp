#include "remote/ChannelMatch.h"

namespace remote {

std::optional<int> ChannelNear(const TChannelFrequencies& channels, std::int64_t hz,
                               std::int64_t toleranceHz) {
  std::optional<int> nearest;
  std::int64_t nearestDistance = toleranceHz;
  for (std::size_t channel = 0; channel < channels.size(); ++channel) {
    if (!channels[channel]) continue;
    const std::int64_t distance =
        *channels[channel] > hz ? *channels[channel] - hz : hz - *channels[channel];
    // Strictly nearer only: a later channel at the same distance loses the tie.
    if (distance < nearestDistance || (!nearest && distance == nearestDistance)) {
      nearest = static_cast<int>(channel);
      nearestDistance = distance;
    }
  }
  return nearest;
}

}  // namespace remote
