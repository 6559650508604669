#pragma once

#include <filesystem>
#include <optional>

#include "app/station/Channel.h"

namespace station {

// Where the station keeps what it must remember between runs: the channel it was on.
class TStateFile {
 public:
  // In the folder systemd made for the service ($STATE_DIRECTORY), else in the user's state
  // folder ($XDG_STATE_HOME, or ~/.local/state) under "orvento".
  TStateFile();
  explicit TStateFile(std::filesystem::path folder);

  const std::filesystem::path& Path() const { return path_; }
  // The channel saved last; none when nothing readable was saved.
  std::optional<TChannel> Channel() const;
  // Saves the channel so that a crash or power cut at any moment leaves the old or the new
  // one; raises platform::Exception naming the file when it cannot.
  void Save(TChannel channel) const;

 private:
  std::filesystem::path path_;
};

}  // namespace station
