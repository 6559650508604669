#pragma once

#include <QString>
#include <array>
#include <filesystem>
#include <vector>

#include "app/station/Channel.h"
#include "remote/ChannelControl.h"

// The channels a station offers: the first bank with its designed captions and, when a
// channel-label file is found, the second bank labelled from it. A caption names the channel
// and its frequency ("F5 - 137,9125 MHz"), as the channel's button shows it.
class TChannels {
 public:
  // The first bank alone.
  TChannels();
  // Both banks, the second labelled from the channel-label file.
  explicit TChannels(const std::filesystem::path& labelFile);

  bool HasSecondBank() const { return secondBank_; }
  // How many channels are offered: one bank's or both banks'.
  int Count() const { return secondBank_ ? TChannel::kCount : TChannel::kPerBank; }
  // The caption of a channel of either bank. Until the second bank is labelled, its channels
  // carry the first bank's captions, as designed.
  const QString& Caption(TChannel channel) const { return captions_[channel.Number()]; }
  // Each offered channel's frequency, for remote control.
  remote::TChannelFrequencies Frequencies() const;

 private:
  std::array<QString, TChannel::kCount> captions_;
  bool secondBank_ = false;
};

// The first channel-label file found: in the given folders in their order, then in the
// platform's folders for it; an empty path when there is none.
std::filesystem::path FindLabelFile(const std::vector<std::filesystem::path>& firstFolders);
