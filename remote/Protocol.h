#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "remote/ChannelControl.h"

namespace remote {

// Hamlib's "command rejected": what a client beyond the server's limit is told.
inline constexpr int kRejected = -9;

// What the server sends back for one line a client sent, and whether it then closes that
// client's connection. An empty text sends nothing.
struct TReply {
  std::string text;
  bool close = false;
};

// What the radio remembers between commands, whichever client sent them (a tracker may
// reconnect): the frequency the last successful set-frequency request asked for, and the
// channels' tuning count just after it. While that count stands, nothing else has tuned the
// panel, and get_freq answers the frequency asked for, to the Hz, as a radio that tunes to
// the Hz would. A tracker reads back after each set: given another answer, gpredict sends the
// same frequency again every second, and takes a change of the answer for a turn of the
// radio's dial.
struct TReadBack {
  std::optional<std::int64_t> askedHz;
  std::uint64_t tuningCount = 0;
};

// The line that reports a command's result: "RPRT <0 or negative Hamlib error code>".
std::string Report(int code);

// Answers one line of the rigctld protocol (without its line end) as Hamlib's rigctld
// answers its network client, for a receive-only radio whose frequencies are its channels:
// a frequency selects the channel within toleranceHz of it. A line may hold several
// commands, each followed by as many words as it takes, and each answered in turn. A
// command prefixed by "+", ";", "|" or "," is answered in rigctld's extended form: its name,
// each value with its label and the result, joined by a line end or by that character.
// A command this radio does not have answers "RPRT -11" and ends the line (its words cannot
// be told from the next command's); one without all its words answers "RPRT -1". The
// read-back is the radio's, kept by the caller from one line to the next.
TReply Answer(std::string_view line, TChannelControl& channels, std::int64_t toleranceHz,
              TReadBack& readBack);

}  // namespace remote
