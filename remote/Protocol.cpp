// One function per command, found by its one-byte name, its long name after a backslash or,
// for the few that have neither, its whole word, in a table that also says how many words each
// takes and how rigctld labels its values. The handlers only act and answer values; the
// answers are framed in one place, as Hamlib 4.6's rigctld sends them to its network client: a
// get answers its values one a line, a set "RPRT 0" or "RPRT <negative Hamlib error code>",
// and the extended form frames both alike.
#include "remote/Protocol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "platform/IntText.h"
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
// Hamlib's name for no VFO: what its rigctld (since 4.6) names as the transmitting VFO of a
// radio without split.
constexpr std::string_view kNoVfo = "None";
// No client has a reason to name a frequency beyond this; it keeps the arithmetic exact.
constexpr double kHighestHz = 1e12;

using TArgs = std::vector<std::string_view>;

struct TRadio {
  TChannelControl& channels;
  std::int64_t toleranceHz;
  TReadBack& readBack;
};

// What a command did: its result code and, when it succeeded, the values it answers.
struct TResult {
  int code = kOk;
  std::vector<std::string> values = {};
  bool close = false;
};

// A handler gets exactly as many words as its command takes.
using THandler = TResult (*)(const TRadio&, const TArgs&);

TResult Values(std::vector<std::string> values) {
  return {kOk, std::move(values)};
}

TResult Done(bool succeeded, int failure = kInvalid) {
  return {succeeded ? kOk : failure};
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
  return platform::ParseDecimal(text, std::numeric_limits<std::int64_t>::min(),
                                std::numeric_limits<std::int64_t>::max())
      .has_value();
}

// Hamlib's names of the one VFO: its own, the main receiver, and "whichever is current".
bool IsOurVfo(std::string_view name) {
  return name == kVfo || name == "Main" || name == "currVFO";
}

TResult SetFreq(const TRadio& radio, const TArgs& args) {
  const auto hz = HzOf(args[0]);
  if (!hz) return Done(false);
  const auto channel = ChannelNear(radio.channels.ChannelFrequencies(), *hz, radio.toleranceHz);
  if (!channel) return Done(false);
  // A tracker repeats its frequency every second; the line stays quiet unless it changes.
  if (*channel != radio.channels.CurrentChannel() && !radio.channels.ChooseChannel(*channel)) {
    return Done(false, kIoError);
  }
  radio.readBack = {*hz, radio.channels.TuningCount()};
  return Done(true);
}

TResult GetFreq(const TRadio& radio, const TArgs&) {
  const TReadBack& asked = radio.readBack;
  if (asked.askedHz && asked.tuningCount == radio.channels.TuningCount()) {
    return Values({std::to_string(*asked.askedHz)});
  }
  const auto frequencies = radio.channels.ChannelFrequencies();
  const int current = radio.channels.CurrentChannel();
  if (current < 0 || current >= static_cast<int>(frequencies.size()) || !frequencies[current]) {
    return {kNotAvailable};
  }
  return Values({std::to_string(*frequencies[current])});
}

TResult SetMode(const TRadio&, const TArgs& args) {
  return Done(args[0] == kMode && IsInteger(args[1]));
}

TResult GetMode(const TRadio&, const TArgs&) {
  return Values({std::string(kMode), std::to_string(kPassbandHz)});
}

TResult SetVfo(const TRadio&, const TArgs& args) {
  return Done(IsOurVfo(args[0]));
}

TResult GetVfo(const TRadio&, const TArgs&) {
  return Values({std::string(kVfo)});
}

// No split, and no VFO to transmit on.
TResult GetSplitVfo(const TRadio&, const TArgs&) {
  return Values({"0", std::string(kNoVfo)});
}

// A receiver never transmits.
TResult GetPtt(const TRadio&, const TArgs&) {
  return Values({"0"});
}

// The receiver tells nothing of its squelch: the carrier is reported as absent.
TResult GetDcd(const TRadio&, const TArgs&) {
  return Values({"0"});
}

TResult GetPowerStat(const TRadio&, const TArgs&) {
  return Values({"1"});
}

// 0: the client need not name a VFO in its commands.
TResult CheckVfo(const TRadio&, const TArgs&) {
  return Values({"0"});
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
TResult DumpState(const TRadio& radio, const TArgs&) {
  const auto [low, high] = Band(radio);
  const std::string none = "0 0 0 0 0 0 0";
  return Values({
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

// A tracker's signal of a pass's start or end, as gqrx takes them. The receiver has nothing to
// do at either; a tracker set up to signal a receiver such as gqrx sees them succeed.
TResult PassEdge(const TRadio&, const TArgs&) {
  return Done(true);
}

TResult Quit(const TRadio&, const TArgs&) {
  return {kOk, {}, true};
}

// How rigctld frames a command's answer in the extended form.
enum class TFrame {
  // The name and the words given, then each value with its label, then the result, each
  // ended by the separator.
  kSeparated,
  // As kSeparated, but each value ends with a line end whatever the separator: rigctld
  // writes these values with one.
  kValuesEndLines,
  // Only the labelled values, no name and no result; a separator other than the line end
  // adds an empty line.
  kValuesOnly,
};

struct TCommand {
  // Its one-byte name: a letter, or Hamlib's byte for a long-named one; 0 for a command named
  // only by its whole word, without a backslash (as gqrx names AOS and LOS).
  unsigned char code;
  std::string_view name;
  std::size_t wordCount;  // the words it takes after its name
  THandler handler;
  // The labels of its values in the extended form; values beyond them go unlabelled.
  std::array<std::string_view, 2> labels = {};
  TFrame frame = TFrame::kSeparated;
};

constexpr TCommand kCommands[] = {
    {'F', "set_freq", 1, SetFreq},
    {'f', "get_freq", 0, GetFreq, {"Frequency"}},
    {'M', "set_mode", 2, SetMode},
    {'m', "get_mode", 0, GetMode, {"Mode", "Passband"}},
    {'V', "set_vfo", 1, SetVfo},
    {'v', "get_vfo", 0, GetVfo, {"VFO"}},
    {'s', "get_split_vfo", 0, GetSplitVfo, {"Split", "TX VFO"}},
    {'t', "get_ptt", 0, GetPtt, {"PTT"}},
    {'q', "quit", 0, Quit},
    {'Q', "quit", 0, Quit},
    {0x88, "get_powerstat", 0, GetPowerStat, {"Power Status"}},
    {0x8b, "get_dcd", 0, GetDcd, {"DCD"}},
    {0x8f, "dump_state", 0, DumpState, {}, TFrame::kValuesEndLines},
    {0xf0, "chk_vfo", 0, CheckVfo, {"ChkVFO"}, TFrame::kValuesOnly},
    {0, "AOS", 0, PassEdge},
    {0, "LOS", 0, PassEdge},
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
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
    if (command.code == 0) {
      if (word == command.name) return &command;
    } else if (word.size() == 1) {
      if (static_cast<unsigned char>(word[0]) == command.code) return &command;
    } else if (word[0] == '\\' && word.substr(1) == command.name) {
      return &command;
    }
  }
  return nullptr;
}

// The separator a prefix asks for: "+" the line end, the others themselves.
std::optional<char> SeparatorOf(char prefix) {
  if (prefix == '+') return '\n';
  if (prefix == ';' || prefix == '|' || prefix == ',') return prefix;
  return std::nullopt;
}

std::string Plain(const TResult& result) {
  if (result.code != kOk || result.values.empty()) return Report(result.code);
  std::string text;
  for (const auto& value : result.values) text += value + "\n";
  return text;
}

std::string Extended(const TCommand& command, const TArgs& words, const TResult& result,
                     char separator) {
  std::string values;
  for (std::size_t i = 0; result.code == kOk && i < result.values.size(); ++i) {
    if (i < command.labels.size() && !command.labels[i].empty()) {
      values += std::string(command.labels[i]) + ": ";
    }
    values += result.values[i];
    values += command.frame == TFrame::kSeparated ? separator : '\n';
  }
  if (command.frame == TFrame::kValuesOnly) return separator == '\n' ? values : values + "\n";
  std::string text = std::string(command.name) + ":";
  for (const auto word : words) text += " " + std::string(word);
  return text + separator + values + Report(result.code);
}

}  // namespace

std::string Report(int code) {
  return "RPRT " + std::to_string(code) + "\n";
}

TReply Answer(std::string_view line, TChannelControl& channels, std::int64_t toleranceHz,
              TReadBack& readBack) {
  const TArgs words = Words(line);
  const TRadio radio{channels, toleranceHz, readBack};
  TReply reply;
  for (std::size_t next = 0; next < words.size() && !reply.close;) {
    std::string_view name = words[next++];
    const auto separator = SeparatorOf(name[0]);
    if (separator) {
      // The prefix may stand alone before the command's name.
      name.remove_prefix(1);
      if (name.empty() && next < words.size()) name = words[next++];
      if (name.empty()) break;
    }
    const TCommand* command = CommandNamed(name);
    if (!command) {
      reply.text += Report(kNotAvailable);
      break;
    }
    const std::size_t given = std::min(command->wordCount, words.size() - next);
    const TArgs args(words.begin() + next, words.begin() + next + given);
    next += given;
    const TResult result =
        given == command->wordCount ? command->handler(radio, args) : TResult{kInvalid};
    reply.close = result.close;
    // Quitting is answered alike in both forms: rigctld ends the connection before framing.
    reply.text +=
        separator && !result.close ? Extended(*command, args, result, *separator) : Plain(result);
  }
  return reply;
}

}  // namespace remote
