#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "remote/ChannelControl.h"

namespace remote {

// What the server sends back for one line a client sent, and whether it then closes that
// client's connection. An empty text sends nothing.
struct TReply {
  std::string text;
  bool close = false;
};

// Answers one line of the rigctld protocol (without its line end) as Hamlib's rigctld
// answers its network client, for a receive-only radio whose frequencies are its channels:
// a frequency selects the channel within toleranceHz of it. Each line is one command;
// a command this radio does not have answers "RPRT -11", a malformed one "RPRT -1".
TReply Answer(std::string_view line, TChannelControl& channels, std::int64_t toleranceHz);

}  // namespace remote
