// Lines of the rigctld protocol and what the radio answers, as Hamlib's network client
// (rigctl -m 2) exchanges them with rigctld: the start-up queries, the commands a tracker
// sends, several commands on a line, the extended form, and what a command this receiver
// cannot carry out answers; the frequency read back after a set, and the pass signals
// trackers send. rigctld_test holds the same forms against rigctld itself.
#include <gtest/gtest.h>

#include <sstream>

#include "remote/Protocol.h"
#include "tests/remote/TestChannels.h"

namespace {

constexpr std::int64_t kTolerance = 25000;

using TChannels = TTestChannels;

using namespace std::string_literals;

struct TLine {
  std::string line;
  const char* answer;
  std::vector<int> chosen = {};  // the channels the line chose, in order
  bool close = false;
};

// One line to a radio that remembers no earlier request.
remote::TReply Answer(std::string_view line, TChannels& channels, std::int64_t toleranceHz) {
  remote::TReadBack readBack;
  return remote::Answer(line, channels, toleranceHz, readBack);
}

void ExpectAnswers(const std::vector<TLine>& lines) {
  for (const TLine& row : lines) {
    SCOPED_TRACE(testing::PrintToString(row.line));
    TChannels channels;
    remote::TReadBack readBack;
    const remote::TReply reply = remote::Answer(row.line, channels, kTolerance, readBack);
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
      {"s", "0\nNone\n"},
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
      {"\\get_split_vfo", "0\nNone\n"},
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
      {"F 137620000 137700000", "RPRT 0\nRPRT -11\n", {4}},  // the number is no command
      {"F -137620000", "RPRT -1\n"},
      {"F inf", "RPRT -1\n"},
      {"F nan", "RPRT -1\n"},
      {"F 1e400", "RPRT -1\n"},
      {"F 137620000Hz", "RPRT -1\n"},
      {"F 0x8340000", "RPRT -1\n"},
      {"f 1", "137500000\nRPRT -11\n"},
      {"m FM", "FM\n0\nRPRT -11\n"},
      {"M", "RPRT -1\n"},
      {"M FM", "RPRT -1\n"},
      {"M FM wide", "RPRT -1\n"},
      {"M FM 0 0", "RPRT 0\nRPRT -11\n"},
      {"V", "RPRT -1\n"},
      {"V VFOA VFOB", "RPRT 0\nRPRT -11\n"},
      {"\\chk_vfo now", "0\nRPRT -11\n"},
      {"T 1", "RPRT -11\n"},
      {"S 1 VFOB", "RPRT -11\n"},
      {"L AF 0.5", "RPRT -11\n"},
      {"Z", "RPRT -11\n"},
      {"xyz", "RPRT -11\n"},
      {"ff", "RPRT -11\n"},  // a one-byte name stands alone
      {"++f", "RPRT -11\n"},
      {"+;f", "RPRT -11\n"},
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
      {" \t ", ""},
      {"  f  ", "137500000\n"},
      {"F\t137620000\t", "RPRT 0\n", {4}},
      {"F   137620000  ", "RPRT 0\n", {4}},
  });
}

// Each command takes as many words as it has arguments; what follows is the next command.
TEST(Protocol, SeveralCommandsOnALineAreAnsweredInTurn) {
  ExpectAnswers({
      {"F 137620000 f", "RPRT 0\n137620000\n", {4}},
      {"f v m t", "137500000\nVFOA\nFM\n0\n0\n"},
      {"M FM 0 V VFOA s", "RPRT 0\nRPRT 0\n0\nNone\n"},
      {"F 137620000 F 137912500 f", "RPRT 0\nRPRT 0\n137912500\n", {4, 5}},
      {"F 145000000 f", "RPRT -1\n137500000\n"},  // a failed command does not end the line
      {"F f", "RPRT -1\n"},                       // "f" is taken as the frequency
      {"f M FM", "137500000\nRPRT -1\n"},         // a word short
      {"f Z f", "137500000\nRPRT -11\n"},         // the unknown command ends the line
      {"F 137620000 q f", "RPRT 0\nRPRT 0\n", {4}, true},
  });
}

// "+" frames with line ends, ";", "|" and "," with themselves; the result ends the answer.
TEST(Protocol, ExtendedFormNamesTheCommandLabelsItsValuesAndReportsTheResult) {
  ExpectAnswers({
      {"+f", "get_freq:\nFrequency: 137500000\nRPRT 0\n"},
      {";f", "get_freq:;Frequency: 137500000;RPRT 0\n"},
      {"|f", "get_freq:|Frequency: 137500000|RPRT 0\n"},
      {",f", "get_freq:,Frequency: 137500000,RPRT 0\n"},
      {"+ f", "get_freq:\nFrequency: 137500000\nRPRT 0\n"},
      {"+\\get_freq", "get_freq:\nFrequency: 137500000\nRPRT 0\n"},
      {"+m", "get_mode:\nMode: FM\nPassband: 0\nRPRT 0\n"},
      {";s", "get_split_vfo:;Split: 0;TX VFO: None;RPRT 0\n"},
      {"|v", "get_vfo:|VFO: VFOA|RPRT 0\n"},
      {"+t", "get_ptt:\nPTT: 0\nRPRT 0\n"},
      {"+F 137620000", "set_freq: 137620000\nRPRT 0\n", {4}},
      {";\\set_freq 137620000.000000", "set_freq: 137620000.000000;RPRT 0\n", {4}},
      {",F abc", "set_freq: abc,RPRT -1\n"},
      {"+F", "set_freq:\nRPRT -1\n"},
      {"+M FM 0", "set_mode: FM 0\nRPRT 0\n"},
      {"|V VFOB", "set_vfo: VFOB|RPRT -1\n"},
      {",\\get_powerstat", "get_powerstat:,Power Status: 1,RPRT 0\n"},
      // Only the labelled value; another separator adds an empty line. (rigctld then also
      // answers the client's next command in that form, so rigctld_test cannot hold these.)
      {"+\\chk_vfo", "ChkVFO: 0\n"},
      {";\\chk_vfo", "ChkVFO: 0\n\n"},
      // The form holds for one command; the next on the line has its own.
      {"+F 137620000 f", "set_freq: 137620000\nRPRT 0\n137620000\n", {4}},
      {"f ;v", "137500000\nget_vfo:;VFO: VFOA;RPRT 0\n"},
      {"+q", "RPRT 0\n", {}, true},
      {"+Z", "RPRT -11\n"},
      {"+", ""},
  });
}

TEST(Protocol, ExtendedCapabilitiesKeepTheirLineEnds) {
  TChannels channels;
  const std::string plain = Answer("\\dump_state", channels, kTolerance).text;
  EXPECT_EQ(Answer(";\\dump_state", channels, kTolerance).text,
            "dump_state:;" + plain + "RPRT 0\n");
}

// Commands that have no letter have one byte of their own beside their long name.
TEST(Protocol, SquelchIsClosedAndOneByteNamesAnswerAsLongNames) {
  TChannels channels;
  EXPECT_EQ(Answer("\x8f", channels, kTolerance).text,
            Answer("\\dump_state", channels, kTolerance).text);
  ExpectAnswers({
      {"\\get_dcd", "0\n"},
      {"\x8b", "0\n"},
      {"+\x8b", "get_dcd:\nDCD: 0\nRPRT 0\n"},
      {"\x88", "1\n"},
      {"\xf0", "0\n"},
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
  EXPECT_EQ(Answer("F 137620000", channels, kTolerance).text, "RPRT -6\n");
  EXPECT_EQ(channels.chosen, std::vector<int>{4});
}

TEST(Protocol, FrequencyOfAChannelWithoutOneIsNotAvailable) {
  TChannels channels;
  channels.frequencies.push_back(std::nullopt);
  channels.current = 10;
  EXPECT_EQ(Answer("f", channels, kTolerance).text, "RPRT -11\n");
}

TEST(Protocol, ToleranceComesFromTheCaller) {
  TChannels channels;
  EXPECT_EQ(Answer("F 137630000", channels, 9999).text, "RPRT -1\n");
  EXPECT_EQ(Answer("F 137630000", channels, 10000).text, "RPRT 0\n");
  EXPECT_EQ(channels.chosen, std::vector<int>{4});
}

// Lines sent one after another to one radio, with the user's tuning between them: the read-back
// lasts from line to line, kept by the caller.
struct TStep {
  std::string line;  // empty: the user tunes the panel to `byHand` instead
  const char* answer = "";
  std::vector<int> chosen = {};  // the channels the line chose, in order
  int byHand = -1;
};

TStep TunedByHand(int channel) {
  TStep step;
  step.byHand = channel;
  return step;
}

void ExpectRun(TChannels& channels, remote::TReadBack& readBack, const std::vector<TStep>& steps) {
  for (const TStep& step : steps) {
    if (step.line.empty()) {
      channels.TuneByHand(step.byHand);
      continue;
    }
    SCOPED_TRACE(testing::PrintToString(step.line));
    channels.chosen.clear();
    EXPECT_EQ(remote::Answer(step.line, channels, kTolerance, readBack).text, step.answer);
    EXPECT_EQ(channels.chosen, step.chosen);
  }
}

// A tracker reads back after every set and takes any difference for a turn of the dial.
TEST(Protocol, FrequencyReadBackIsTheOneAskedForWhileItsChannelStands) {
  TChannels channels;
  remote::TReadBack readBack;
  ExpectRun(channels, readBack,
            {
                {"f", "137500000\n"},  // nothing asked yet: the channel's
                {"F 137618841", "RPRT 0\n", {4}},
                {"f", "137618841\n"},
                {"\\get_freq", "137618841\n"},
                {"+f", "get_freq:\nFrequency: 137618841\nRPRT 0\n"},
                {";f", "get_freq:;Frequency: 137618841;RPRT 0\n"},
                {"|\\get_freq", "get_freq:|Frequency: 137618841|RPRT 0\n"},
                {",f", "get_freq:,Frequency: 137618841,RPRT 0\n"},
                {"\x8b f", "0\n137618841\n"},  // other queries leave it
                // The same channel: nothing written, the frequency answered moves.
                {"F 137621500", "RPRT 0\n"},
                {"f", "137621500\n"},
                {"F 137620000.6 f", "RPRT 0\n137620001\n"},  // to the nearest Hz
                // A refused request leaves the last one standing.
                {"F 145000000 f", "RPRT -1\n137620001\n"},
                {"F abc f", "RPRT -1\n137620001\n"},
                {"F 137912000 f", "RPRT 0\n137912000\n", {5}},
            });
}

TEST(Protocol, AnyOtherTuningEndsTheReadBack) {
  TChannels channels;
  remote::TReadBack readBack;
  ExpectRun(channels, readBack,
            {
                {"F 137618841", "RPRT 0\n", {4}},
                TunedByHand(4),  // the same channel chosen again by hand
                {"f", "137620000\n"},
                {"F 137618841 f", "RPRT 0\n137618841\n"},  // asked again
                TunedByHand(7),
                {"f", "137700000\n"},
                {"F 137701000 f", "RPRT 0\n137701000\n"},
            });
  // A selection the line refused still tuned the panel.
  channels.failing = true;
  ExpectRun(channels, readBack, {{"F 137618841 f", "RPRT -6\n137700000\n", {4}}});
}

// Trackers (gpredict, gqrx's users) signal a pass's start and end when the radio is set up so.
TEST(Protocol, PassSignalsAreAcceptedInEveryFormAndChangeNothing) {
  ExpectAnswers({
      {"AOS", "RPRT 0\n"},
      {"LOS", "RPRT 0\n"},
      {"+AOS", "AOS:\nRPRT 0\n"},
      {"+ LOS", "LOS:\nRPRT 0\n"},
      {";AOS", "AOS:;RPRT 0\n"},
      {"|LOS", "LOS:|RPRT 0\n"},
      {",AOS", "AOS:,RPRT 0\n"},
      {"AOS f LOS", "RPRT 0\n137500000\nRPRT 0\n"},
      // Named by the whole word, as gqrx names them; no byte stands for them.
      {"aos", "RPRT -11\n"},
      {"\\AOS", "RPRT -11\n"},
      {"AOSLOS", "RPRT -11\n"},
      {"A", "RPRT -11\n"},
      {"\x00"s, "RPRT -11\n"},
  });
  TChannels channels;
  remote::TReadBack readBack;
  ExpectRun(channels, readBack,
            {
                {"F 137618841", "RPRT 0\n", {4}},
                {"AOS", "RPRT 0\n"},
                {"f LOS f", "137618841\nRPRT 0\n137618841\n"},
            });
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
  const auto lines = LinesOf(Answer("\\dump_state", channels, kTolerance).text);
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "1") << "protocol version";
  EXPECT_EQ(lines[3], "137075000.000000 137937500.000000 0x20 -1 -1 0x1 0x0")
      << "one receive range: the channels widened by the tolerance, FM, VFOA";
  EXPECT_EQ(lines[4], "0 0 0 0 0 0 0");
  EXPECT_EQ(lines[5], "0 0 0 0 0 0 0") << "no transmit range";
  EXPECT_EQ(lines.back(), "done");

  channels.frequencies = {std::nullopt, 138000000, 137000000};
  const auto other = LinesOf(Answer("\\dump_state", channels, 0).text);
  EXPECT_EQ(other[3], "137000000.000000 138000000.000000 0x20 -1 -1 0x1 0x0");
}

}  // namespace
