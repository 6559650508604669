// Which channel a frequency selects: nearest first, the lower channel on a tie, nothing
// beyond the tolerance.
#include <gtest/gtest.h>

#include "remote/ChannelMatch.h"

namespace {

using remote::ChannelNear;
using remote::TChannelFrequencies;

TEST(ChannelNear, PicksTheNearestChannelWithinTheTolerance) {
  // Channel 3 has no frequency; channel 4 repeats channel 0's; channel 5 lies below
  // channel 6 although its number is lower.
  const TChannelFrequencies channels = {137100000, 137200000, 137250000, std::nullopt,
                                        137100000, 137400000, 137300000};
  const struct {
    std::int64_t hz;
    std::int64_t tolerance;
    std::optional<int> channel;
  } cases[] = {
      {137200000, 25000, 1},
      {137203000, 25000, 1},             // a Doppler offset stays on the channel
      {137100000, 25000, 0},             // two channels on one frequency: the lower
      {137225000, 25000, 1},             // midway between 1 and 2, at the edge of both: the lower
      {137225001, 25000, 2},             // one Hz nearer to 2
      {137125000, 25000, 0},             // the upper edge belongs to the channel
      {137125001, 25000, std::nullopt},  // one Hz beyond it belongs to none
      {137075000, 25000, 0},             // the lower edge
      {137074999, 25000, std::nullopt},
      {137350000, 50000, 5},  // tie of 5 (above) and 6 (below): the lower number
      {137350000, 49999, std::nullopt},
      {137100000, 0, 0},  // no tolerance: only the exact frequency
      {137100001, 0, std::nullopt},
      {0, 25000, std::nullopt},
      {1000000000000, 25000, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hz) + " within " + std::to_string(c.tolerance));
    EXPECT_EQ(ChannelNear(channels, c.hz, c.tolerance), c.channel);
  }
}

TEST(ChannelNear, ChannelsWithoutAFrequencyAreNeverChosen) {
  EXPECT_EQ(ChannelNear({}, 137100000, 25000), std::nullopt);
  EXPECT_EQ(ChannelNear({std::nullopt, std::nullopt}, 0, 1000000000), std::nullopt);
  EXPECT_EQ(ChannelNear({std::nullopt, 137100000}, 137100000, 25000), 1);
}

}  // namespace
