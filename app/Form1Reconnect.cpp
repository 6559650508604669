// The panel carries on after the receiver's line went away and came back (a USB adapter
// pulled and plugged in again): it keeps the user's port choice, looks for the line once a
// second while it is away, and, once the chosen port opens again, writes the shown channel
// once, so that a receiver that lost power with its adapter is on it again.
#include <QTimer>

#include "app/Form1.h"
#include "ui/ExceptionReport.h"

namespace {

// No more than one open a second: a vanished device costs nothing between looks, and a
// returning one is found well within two seconds.
constexpr int kReconnectIntervalMs = 1000;

}  // namespace

void TForm1::AttachReconnect() {
  ReconnectTimer = new QTimer(this);
  ReconnectTimer->setObjectName("ReconnectTimer");
  ReconnectTimer->setInterval(kReconnectIntervalMs);
  // Started again after each look that failed, so that a look that ran late never brings the
  // next one closer; a coarse timer may run early, a precise one never does.
  ReconnectTimer->setSingleShot(true);
  ReconnectTimer->setTimerType(Qt::PreciseTimer);
  connect(ReconnectTimer, &QTimer::timeout, this,
          [this] { ui::Guard([&] { ReconnectTimerTimer(ReconnectTimer); }); });
  ComPort.OnLineLost = [this](comms::TComPort* Sender) { ComPortLineLost(Sender); };
}

void TForm1::ComPortLineLost(comms::TComPort*) {
  ReconnectTimer->start();
}

// Each look is the port change's close and open of the chosen port, without its reports:
// while the line is away a selection fails as on any port that is not open.
void TForm1::ReconnectTimerTimer(QObject*) {
  try {
    ComPort.Open();
  } catch (const comms::EComPort&) {
    ReconnectTimer->start();  // still away
    return;
  }
  try {
    ResendShownChannel();
  } catch (const comms::EComPort&) {
    // Gone again at once: its loss starts the search anew.
  }
}
