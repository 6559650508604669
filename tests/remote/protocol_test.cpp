// Lines of the rigctld protocol and what the radio answers, as Hamlib's network client
// (rigctl -m 2) exchanges them with rigctld: the start-up queries, the commands a tracker
// sends, and what a command this receiver cannot carry out answers.
#include <gtest/gtest.h>

#include <sstream>

#include "remote/Protocol.h"

namespace {

constexpr std::int64_t kTolerance = 25000;

// The first bank's channels, standing on channel 3 (137,50 MHz).
struct TChannels : remote::TChannelControl {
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

using namespace std::string_literals;

struct TLine {
  std::string line;
  const char* answer;
  std::vector<int> chosen = {};  // the channels the line chose, in order
  bool close = false;
};

void ExpectAnswers(const std::vector<TLine>& lines) {
  for (const TLine& row : lines) {
    SCOPED_TRACE(testing::PrintToString(row.line));
    TChannels channels;
    const remote::TReply reply = remote::Answer(row.line, channels, kTolerance);
    EXPECT_EQ(reply.text, row.answer);
    EXPECT_EQ(channels.chosen, row.chosen);
    EXPECT_EQ(reply.close, row.close);
  }
}

// In the order rigctl -m 2 asks after reading the capability block, for a radio whose
// only VFO is VFOA: it probes VFOB and goes on when refused; it asks for the lock mode before
// setting a mode and goes on without one.
TEST(Protocol, WhatTheNetworkClientAsksAtStartUp) {
  ExpectAnswers({
      {"\\chk_vfo", "0\n"},
      {"v", "VFOA\n"},
      {"f", "137500000\n"},
      {"V VFOB", "RPRT -1\n"},
      {"s", "0\nVFOA\n"},
      {"V VFOA", "RPRT 0\n"},
      {"m", "FM\n0\n"},
      {"\\get_powerstat", "1\n"},
      {"\\get_lock_mode", "RPRT -11\n"},
      {"q", "RPRT 0\n", {}, true},
  });
}

TEST(Protocol, LongNamesAndQueriesATrackerMaySend) {
  ExpectAnswers({
      {"t", "0\n"},
      {"\\get_freq", "137500000\n"},
      {"\\get_vfo", "VFOA\n"},
      {"\\get_mode", "FM\n0\n"},
      {"\\get_split_vfo", "0\nVFOA\n"},
      {"\\get_ptt", "0\n"},
  });
}

TEST(Protocol, SetFrequencySelectsTheChannelNearIt) {
  ExpectAnswers({
      {"F 137620000", "RPRT 0\n", {4}},
      {"F 137620000.000000", "RPRT 0\n", {4}},  // as rigctl writes it
      {"F 137623456.7", "RPRT 0\n", {4}},
      {"F 137645000", "RPRT 0\n", {4}},
      {"F 137595000.4", "RPRT 0\n", {4}},  // rounds to the lower edge
      {"F 137594999.4", "RPRT -1\n"},
      {"F 137912500", "RPRT 0\n", {5}},
      {"\\set_freq 137100000", "RPRT 0\n", {1}},
      {"F 137500000", "RPRT 0\n"},  // the current channel: nothing to write
      {"F 137510000", "RPRT 0\n"},
      {"F 145000000", "RPRT -1\n"},
      {"F 0", "RPRT -1\n"},
  });
}

TEST(Protocol, ModeAndVfoAreTheReceiversOnly) {
  ExpectAnswers({
      {"M FM 0", "RPRT 0\n"},
      {"M FM 15000", "RPRT 0\n"},
      {"M FM -1", "RPRT 0\n"},  // Hamlib's "keep the passband"
      {"\\set_mode FM 0", "RPRT 0\n"},
      {"M USB 0", "RPRT -1\n"},
      {"M fm 0", "RPRT -1\n"},
      {"V VFOA", "RPRT 0\n"},
      {"V Main", "RPRT 0\n"},
      {"V currVFO", "RPRT 0\n"},
      {"\\set_vfo VFOA", "RPRT 0\n"},
      {"V VFOB", "RPRT -1\n"},
      {"V Sub", "RPRT -1\n"},
  });
}

TEST(Protocol, MalformedCommandsAreInvalidAndUnknownOnesNotAvailable) {
  ExpectAnswers({
      {"F", "RPRT -1\n"},
      {"F abc", "RPRT -1\n"},
      {"F 137620000 137700000", "RPRT -1\n"},
      {"F -137620000", "RPRT -1\n"},
      {"F inf", "RPRT -1\n"},
      {"F nan", "RPRT -1\n"},
      {"F 1e400", "RPRT -1\n"},
      {"F 137620000Hz", "RPRT -1\n"},
      {"F 0x8340000", "RPRT -1\n"},
      {"f 1", "RPRT -1\n"},
      {"m FM", "RPRT -1\n"},
      {"M", "RPRT -1\n"},
      {"M FM", "RPRT -1\n"},
      {"M FM wide", "RPRT -1\n"},
      {"M FM 0 0", "RPRT -1\n"},
      {"V", "RPRT -1\n"},
      {"V VFOA VFOB", "RPRT -1\n"},
      {"\\dump_state now", "RPRT -1\n"},
      {"T 1", "RPRT -11\n"},
      {"S 1 VFOB", "RPRT -11\n"},
      {"L AF 0.5", "RPRT -11\n"},
      {"Z", "RPRT -11\n"},
      {"xyz", "RPRT -11\n"},
      {"ff", "RPRT -11\n"},  // one command a line
      {"+f", "RPRT -11\n"},  // no extended answers
      {"\\", "RPRT -11\n"},
      {"\\bogus", "RPRT -11\n"},
      {"\\quit_now", "RPRT -11\n"},
      {"F\x00 137620000"s, "RPRT -11\n"},
      {"\x01\x7f\xff", "RPRT -11\n"},
  });
}

TEST(Protocol, BlankLinesAnswerNothingAndBlanksSeparateWords) {
  ExpectAnswers({
      {"", ""},
      {"\r", ""},
      {" \t ", ""},
      {"f\r", "137500000\n"},
      {"  f  ", "137500000\n"},
      {"F\t137620000\r", "RPRT 0\n", {4}},
      {"F   137620000  ", "RPRT 0\n", {4}},
  });
}

TEST(Protocol, QuitAnswersAndCloses) {
  ExpectAnswers({
      {"q", "RPRT 0\n", {}, true},
      {"Q", "RPRT 0\n", {}, true},
      {"\\quit", "RPRT 0\n", {}, true},
  });
}

TEST(Protocol, FailingSelectionIsAnInputOutputError) {
  TChannels channels;
  channels.failing = true;
  EXPECT_EQ(remote::Answer("F 137620000", channels, kTolerance).text, "RPRT -6\n");
  EXPECT_EQ(channels.chosen, std::vector<int>{4});
}

TEST(Protocol, FrequencyOfAChannelWithoutOneIsNotAvailable) {
  TChannels channels;
  channels.frequencies.push_back(std::nullopt);
  channels.current = 10;
  EXPECT_EQ(remote::Answer("f", channels, kTolerance).text, "RPRT -11\n");
}

TEST(Protocol, ToleranceComesFromTheCaller) {
  TChannels channels;
  EXPECT_EQ(remote::Answer("F 137630000", channels, 9999).text, "RPRT -1\n");
  EXPECT_EQ(remote::Answer("F 137630000", channels, 10000).text, "RPRT 0\n");
  EXPECT_EQ(channels.chosen, std::vector<int>{4});
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The block's layout is what Hamlib's network client reads field by field; the real client
// reading it is the panel's remote test. Here: the values that describe this radio.
TEST(Protocol, CapabilitiesDescribeAReceiverOverTheChannelsBand) {
  TChannels channels;
  const auto lines = LinesOf(remote::Answer("\\dump_state", channels, kTolerance).text);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "1") << "protocol version";
  EXPECT_EQ(lines[3], "137075000.000000 137937500.000000 0x20 -1 -1 0x1 0x0")
      << "one receive range: the channels widened by the tolerance, FM, VFOA";
  EXPECT_EQ(lines[4], "0 0 0 0 0 0 0");
  EXPECT_EQ(lines[5], "0 0 0 0 0 0 0") << "no transmit range";
  EXPECT_EQ(lines.back(), "done");

  channels.frequencies = {std::nullopt, 138000000, 137000000};
  const auto other = LinesOf(remote::Answer("\\dump_state", channels, 0).text);
  EXPECT_EQ(other[3], "137000000.000000 138000000.000000 0x20 -1 -1 0x1 0x0");
}

}  // namespace
