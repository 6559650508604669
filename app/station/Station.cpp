#include "app/station/Station.h"

#include <utility>

#include "platform/ApplicationException.h"

namespace {

// No more than one open a second: a vanished device costs nothing between looks, and a
// returning one is found well within two seconds.
constexpr int kReconnectIntervalMs = 1000;

}  // namespace

TStation::TStation() {
  ComPort.SetBaudRate(comms::br1200);
  ReconnectTimer.setObjectName("ReconnectTimer");
  ReconnectTimer.setInterval(kReconnectIntervalMs);
  // Started again after each look that failed, so that a look that ran late never brings the
  // next one closer; a coarse timer may run early, a precise one never does.
  ReconnectTimer.setSingleShot(true);
  ReconnectTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ReconnectTimer, &QTimer::timeout,
                   [this] { platform::Guard([&] { Reconnect(); }); });
  ComPort.OnLineLost = [this](comms::TComPort*) {
    LookForLine();
    if (OnLineLost) OnLineLost();
  };
}

TStation::~TStation() {
  ComPort.OnLineLost = nullptr;
}

void TStation::SelectChannel() {
  ++tuningCount_;
  const TChannel chosen(ChannelIndex);
  ComPort.WriteStr(chosen.Command(), false);
  tuned_ = chosen;
  if (OnSelected) OnSelected(chosen);
}

void TStation::Tune(TChannel channel) {
  ChannelIndex = channel.Number();
  tuned_ = channel;
  if (ComPort.Connected()) SelectChannel();
}

void TStation::ChangePort(std::optional<comms::TPortType> port) {
  ++tuningCount_;
  // A choice of the user's ends any look for the line of the port chosen before.
  ReconnectTimer.stop();
  ComPort.Close();
  if (port) ComPort.SetPort(*port);
  ComPort.Open();
}

// Each look is the port change's close and open of the chosen port, without its reports:
// while the line is away a selection fails as on any port that is not open.
void TStation::Reconnect() {
  try {
    ComPort.Open();
  } catch (const comms::EComPort&) {
    ReconnectTimer.start();  // still away
    return;
  }
  if (OnLineFound) OnLineFound();
  if (!tuned_) return;
  try {
    ComPort.WriteStr(tuned_->Command(), false);
  } catch (const comms::EComPort&) {
    // Gone again at once: its loss starts the search anew.
  }
}

bool TStation::ChooseChannel(int channel) {
  bool chosen = false;
  platform::Guard([&] {
    if (OnChoose) {
      OnChoose(TChannel(channel));
    } else {
      ChannelIndex = channel;
      SelectChannel();
    }
    chosen = true;
  });
  return chosen;
}
