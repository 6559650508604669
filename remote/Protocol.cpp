// One function per command, found by its one-letter name or its long name after a backslash.
// The answers follow what rigctld sends its network client: a get answers its values one a
// line, a set answers "RPRT 0" or "RPRT <negative Hamlib error code>".
#include "remote/Protocol.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "remote/ChannelMatch.h"

namespace remote {
namespace {

// Hamlib's result codes.
constexpr int kOk = 0;
constexpr int kInvalid = -1;
constexpr int kIoError = -6;
constexpr int kNotAvailable = -11;

// The receiver has one mode and one VFO. It does not tell its filter width: 0 is Hamlib's
// "normal passband of the mode".
constexpr std::string_view kMode = "FM";
constexpr std::int64_t kModeBits = 0x20;  // FM in Hamlib's mode bits
constexpr std::int64_t kPassbandHz = 0;
constexpr std::string_view kVfo = "VFOA";
constexpr std::int64_t kVfoBits = 0x1;  // VFOA in Hamlib's VFO bits
// No client has a reason to name a frequency beyond this; it keeps the arithmetic exact.
constexpr double kHighestHz = 1e12;

using TArgs = std::vector<std::string_view>;

struct TRadio {
  TChannelControl& channels;
  std::int64_t toleranceHz;
};

using THandler = TReply (*)(const TRadio&, const TArgs&);

TReply Report(int code) {
  return {"RPRT " + std::to_string(code) + "\n"};
}

TReply Lines(std::initializer_list<std::string> values) {
  TReply reply;
  for (const auto& value : values) reply.text += value + "\n";
  return reply;
}

// A frequency as clients write it ("137620000" or "137620000.000000"), to the nearest Hz.
std::optional<std::int64_t> HzOf(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value < 0 || value > kHighestHz) {
    return std::nullopt;
  }
  return std::llround(value);
}

bool IsInteger(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Hamlib's names of the one VFO: its own, the main receiver, and "whichever is current".
bool IsOurVfo(std::string_view name) {
  return name == kVfo || name == "Main" || name == "currVFO";
}

TReply SetFreq(const TRadio& radio, const TArgs& args) {
  const auto hz = args.size() == 1 ? HzOf(args[0]) : std::nullopt;
  if (!hz) return Report(kInvalid);
  const auto channel = ChannelNear(radio.channels.ChannelFrequencies(), *hz, radio.toleranceHz);
  if (!channel) return Report(kInvalid);
  // A tracker repeats its frequency every second; the line stays quiet unless it changes.
  if (*channel == radio.channels.CurrentChannel()) return Report(kOk);
  return Report(radio.channels.ChooseChannel(*channel) ? kOk : kIoError);
}

TReply GetFreq(const TRadio& radio, const TArgs& args) {
  if (!args.empty()) return Report(kInvalid);
  const auto frequencies = radio.channels.ChannelFrequencies();
  const int current = radio.channels.CurrentChannel();
  if (current < 0 || current >= static_cast<int>(frequencies.size()) || !frequencies[current]) {
    return Report(kNotAvailable);
  }
  return Lines({std::to_string(*frequencies[current])});
}

TReply SetMode(const TRadio&, const TArgs& args) {
  const bool valid = args.size() == 2 && args[0] == kMode && IsInteger(args[1]);
  return Report(valid ? kOk : kInvalid);
}

TReply GetMode(const TRadio&, const TArgs& args) {
  if (!args.empty()) return Report(kInvalid);
  return Lines({std::string(kMode), std::to_string(kPassbandHz)});
}

TReply SetVfo(const TRadio&, const TArgs& args) {
  return Report(args.size() == 1 && IsOurVfo(args[0]) ? kOk : kInvalid);
}

TReply GetVfo(const TRadio&, const TArgs& args) {
  if (!args.empty()) return Report(kInvalid);
  return Lines({std::string(kVfo)});
}

TReply GetSplitVfo(const TRadio&, const TArgs& args) {
  if (!args.empty()) return Report(kInvalid);
  return Lines({"0", std::string(kVfo)});
}

// A receiver never transmits.
TReply GetPtt(const TRadio&, const TArgs& args) {
  if (!args.empty()) return Report(kInvalid);
  return Lines({"0"});
}

TReply GetPowerStat(const TRadio&, const TArgs& args) {
  if (!args.empty()) return Report(kInvalid);
  return Lines({"1"});
}

// 0: the client need not name a VFO in its commands.
TReply CheckVfo(const TRadio&, const TArgs& args) {
  if (!args.empty()) return Report(kInvalid);
  return Lines({"0"});
}

std::string HzText(std::int64_t hz) {
  return std::to_string(hz) + ".000000";
}

std::string Hex(std::int64_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(bits));
  return text;
}

// The band that the channels cover, widened by the tolerance on both sides.
std::pair<std::int64_t, std::int64_t> Band(const TRadio& radio) {
  std::int64_t lowest = INT64_MAX;
  std::int64_t highest = 0;
  for (const auto& hz : radio.channels.ChannelFrequencies()) {
    if (!hz) continue;
    lowest = std::min(lowest, *hz);
    highest = std::max(highest, *hz);
  }
  if (lowest > highest) return {0, 0};
  return {std::max<std::int64_t>(0, lowest - radio.toleranceHz), highest + radio.toleranceHz};
}

// The capability block, in protocol version 1: one receive range over the channels' band in
// the one mode and VFO, no transmit range, no steps, filters, offsets, functions or levels,
// then the features as name=value lines.
TReply DumpState(const TRadio& radio, const TArgs& args) {
  if (!args.empty()) return Report(kInvalid);
  const auto [low, high] = Band(radio);
  const std::string none = "0 0 0 0 0 0 0";
  return Lines({
      "1",  // protocol version
      "2",  // the network rig model
      "0",  // ITU region
      HzText(low) + " " + HzText(high) + " " + Hex(kModeBits) + " -1 -1 " + Hex(kVfoBits) + " 0x0",
      none,   // end of the receive ranges
      none,   // no transmit range
      "0 0",  // no tuning steps
      "0 0",  // no filters
      "0",    // RIT
      "0",    // XIT
      "0",    // IF shift
      "0",    // announcements
      "0",    // preamplifiers
      "0",    // attenuators
      "0x0",  // functions to get
      "0x0",  // functions to set
      "0x0",  // levels to get
      "0x0",  // levels to set
      "0x0",  // parameters to get
      "0x0",  // parameters to set
      "vfo_ops=0x0",
      "ptt_type=0x0",
      "targetable_vfo=0x0",
      "has_set_vfo=1",
      "has_get_vfo=1",
      "has_set_freq=1",
      "has_get_freq=1",
      "has_set_conf=0",
      "has_get_conf=0",
      "has_power2mW=0",
      "has_mW2power=0",
      "timeout=0",
      "done",
  });
}

TReply Quit(const TRadio&, const TArgs&) {
  TReply reply = Report(kOk);
  reply.close = true;
  return reply;
}

struct TCommand {
  char letter;  // 0: the command has only its long name
  std::string_view name;
  THandler handler;
};

constexpr TCommand kCommands[] = {
    {'F', "set_freq", SetFreq},
    {'f', "get_freq", GetFreq},
    {'M', "set_mode", SetMode},
    {'m', "get_mode", GetMode},
    {'V', "set_vfo", SetVfo},
    {'v', "get_vfo", GetVfo},
    {'s', "get_split_vfo", GetSplitVfo},
    {'t', "get_ptt", GetPtt},
    {'q', "quit", Quit},
    {'Q', "quit", Quit},
    {0, "get_powerstat", GetPowerStat},
    {0, "chk_vfo", CheckVfo},
    {0, "dump_state", DumpState},
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

TArgs Words(std::string_view line) {
  TArgs words;
  std::size_t at = 0;
  while (at < line.size()) {
    if (IsBlank(line[at])) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    words.push_back(line.substr(start, at - start));
  }
  return words;
}

const TCommand* CommandNamed(std::string_view word) {
  for (const TCommand& command : kCommands) {
    if (word.size() == 1 && command.letter == word[0]) return &command;
    if (word.size() > 1 && word[0] == '\\' && word.substr(1) == command.name) return &command;
  }
  return nullptr;
}

}  // namespace

TReply Answer(std::string_view line, TChannelControl& channels, std::int64_t toleranceHz) {
  TArgs words = Words(line);
  if (words.empty()) return {};
  const TCommand* command = CommandNamed(words.front());
  if (!command) return Report(kNotAvailable);
  words.erase(words.begin());
  return command->handler(TRadio{channels, toleranceHz}, words);
}

}  // namespace remote
