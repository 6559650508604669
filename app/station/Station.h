#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/station/Channel.h"
#include "app/station/Channels.h"
#include "comms/ComPort.h"
#include "remote/ChannelControl.h"

// A receiver station's state and logic, whatever shows it: the channels offered, the chosen
// channel, the port with its line settings, the look for a line that went away, and remote
// control's view of the channels. A window shows it and chooses through it; a station without
// a window is driven by remote control alone.
//
// Every selection writes the chosen channel's two-character command to the receiver without
// waiting for the line. While the chosen port's line is away (a USB adapter pulled, the far
// end hung up) the station keeps the port choice and looks for the line once a second; once the
// port opens again it writes the channel the receiver was tuned to, once, so that a receiver
// that lost power with its adapter is on it again.
class TStation : public remote::TChannelControl {
 public:
  TStation();
  ~TStation() override;
  TStation(const TStation&) = delete;
  TStation& operator=(const TStation&) = delete;

  comms::TComPort ComPort;
  // The chosen channel's number (TChannel). A selection whose write failed has moved it all the
  // same.
  std::int32_t ChannelIndex = 0;
  // Runs only while the chosen port's line is away: one look a second.
  QTimer ReconnectTimer;

  // Told after each channel whose command was written, so that it can be shown.
  std::function<void(TChannel channel)> OnSelected;
  // Told when the chosen port's line went away and the look for it began, and when a look
  // found it again.
  std::function<void()> OnLineLost;
  std::function<void()> OnLineFound;
  // How remote control chooses a channel: as the user interface chooses one. Unassigned, the
  // channel is chosen and selected alone.
  std::function<void(TChannel channel)> OnChoose;

  const TChannels& Channels() const { return channels_; }
  void SetChannels(TChannels channels) { channels_ = std::move(channels); }

  // Writes the chosen channel's command; raises comms::EComPort as the port's write does. Once
  // written, it is the channel the receiver is tuned to.
  void SelectChannel();
  // The channel whose command was written last, or that Tune restored; none before either.
  std::optional<TChannel> Tuned() const { return tuned_; }
  // Makes channel the one the receiver is to be on: chosen, and written at once while the port
  // is open, else as soon as its line is found.
  void Tune(TChannel channel);

  // A change of port: any look for the line of the port chosen before ends, the port is closed,
  // set to port when one is given, and opened; raises as Open does.
  void ChangePort(std::optional<comms::TPortType> port);
  // Starts looking for the chosen port's line, as after its loss: a station that starts
  // before its USB adapter is plugged in.
  void LookForLine() { ReconnectTimer.start(); }

  // Remote control's view of the channels.
  remote::TChannelFrequencies ChannelFrequencies() const override {
    return channels_.Frequencies();
  }
  // The channel the receiver is on: the one written last. A selection whose write failed has
  // moved ChannelIndex but not the receiver, so a request for it must be written again rather
  // than be taken as done.
  int CurrentChannel() const override { return tuned_ ? tuned_->Number() : ChannelIndex; }
  std::uint64_t TuningCount() const override { return tuningCount_; }
  bool ChooseChannel(int channel) override;

 private:
  // One look for a lost line: the chosen port opened again, and the tuned channel written.
  void Reconnect();

  TChannels channels_;
  std::optional<TChannel> tuned_;
  // Selections and port changes since start, for remote control's read-back.
  std::uint64_t tuningCount_ = 0;
};
