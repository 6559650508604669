#pragma once

#include <vector>

#include "remote/ChannelControl.h"

// The first bank's channels, standing on channel 3 (137,50 MHz); records each channel chosen.
struct TTestChannels : remote::TChannelControl {
  remote::TChannelFrequencies frequencies = {137200000, 137100000, 137400000, 137500000, 137620000,
                                             137912500, 137300000, 137700000, 137800000, 137850000};
  int current = 3;
  bool failing = false;
  std::vector<int> chosen;

  remote::TChannelFrequencies ChannelFrequencies() const override { return frequencies; }
  int CurrentChannel() const override { return current; }
  bool ChooseChannel(int channel) override {
    chosen.push_back(channel);
    if (failing) return false;
    current = channel;
    return true;
  }
};
