#pragma once

#include <cstdint>
#include <vector>

#include "remote/ChannelControl.h"

// The first bank's channels, standing on channel 3 (137,50 MHz); records each channel chosen
// and counts every tuning, a failed one too (the window counts a selection
// whose command the line refused).
struct TTestChannels : remote::TChannelControl {
  remote::TChannelFrequencies frequencies = {137200000, 137100000, 137400000, 137500000, 137620000,
                                             137912500, 137300000, 137700000, 137800000, 137850000};
  int current = 3;
  bool failing = false;
  std::vector<int> chosen;
  std::uint64_t tunings = 0;

  remote::TChannelFrequencies ChannelFrequencies() const override { return frequencies; }
  int CurrentChannel() const override { return current; }
  std::uint64_t TuningCount() const override { return tunings; }
  bool ChooseChannel(int channel) override {
    chosen.push_back(channel);
    ++tunings;
    if (failing) return false;
    current = channel;
    return true;
  }
  // The user tunes the panel: a click, the dial, a step, a key or a port change.
  void TuneByHand(int channel) {
    current = channel;
    ++tunings;
  }
};
