#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace remote {

// Each channel's frequency in Hz by channel number; empty for a channel that has none (a
// second-bank button without a label).
using TChannelFrequencies = std::vector<std::optional<std::int64_t>>;

// What remote control may do with the panel's channels. The window implements it; the
// protocol sees nothing else of the window.
class TChannelControl {
 public:
  virtual ~TChannelControl() = default;

  // The channels the panel offers now, numbered as the window numbers them.
  virtual TChannelFrequencies ChannelFrequencies() const = 0;
  virtual int CurrentChannel() const = 0;
  // How many times the channel was selected or the port changed, by any way, since start; it
  // grows with each.
  virtual std::uint64_t TuningCount() const = 0;
  // Selects the channel exactly as a click on its button does. Answers false when that
  // failed; the failure has then been reported to the user as a click's failure is.
  virtual bool ChooseChannel(int channel) = 0;
};

}  // namespace remote
