#include "app/Form1.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "app/Channel.h"
#include "app/ChannelCaption.h"
#include "app/Colours.h"
#include "app/PortMap.h"
#include "knob/Knob.h"
#include "remote/Server.h"
#include "ui/ExceptionReport.h"
#include "ui/RadioGroup.h"
#include "ui/Shape.h"

namespace {

QString CaptionOf(QObject* sender) {
  const auto* button = qobject_cast<QPushButton*>(sender);
  return button ? button->text() : QString();
}

// A step button's step: back for "<<", forward for the other.
int StepOf(QObject* sender) {
  return CaptionOf(sender) == "<<" ? -1 : 1;
}

}  // namespace

TForm1::TForm1(QString programPath, QWidget* parent)
    : QWidget(parent),
      InfoAddress("https://orvento.example.org/info"),
      OpenInfoPage([](const QString& address) { QDesktopServices::openUrl(QUrl(address)); }),
      programPath_(std::move(programPath)) {
  ComPort.SetBaudRate(comms::br1200);
  ComPort.SetDevicePaths(&MappedDevicePath);
  BuildDesign();
  AttachReconnect();
  ui::Guard([&] { FormCreate(this); });
  // Apart from start-up: a receiver that is not there yet must not keep remote control off.
  ui::Guard([&] { StartRemoteControl(); });
}

TForm1::~TForm1() {
  ui::Guard([&] { FormDestroy(this); });
}

void TForm1::FormCreate(QObject*) {
  const bool secondBank = ChooseLayout();
  RestoreSettings(secondBank);
  PortyRGClick(nullptr);
  FrekvL->setText(QString());
  Knob1->OnChange = nullptr;
  Knob1->SetMax((secondBank ? TChannel::kCount : TChannel::kPerBank) - 1);
  AttachDial();
  ChannelIndex = 3;
  SelectChannel();
}

// What start-up leaves to the window's first show, just before it appears: what needs the
// window system's window or the fonts, neither of which the receiver's first command waits for.
void TForm1::showEvent(QShowEvent* event) {
  if (!std::exchange(shown_, true)) {
    SizeLink();
    FitFrameOnScreen();
  }
  QWidget::showEvent(event);
}

void TForm1::FormDestroy(QObject*) {
  ReconnectTimer->stop();
  SaveSettings();
  ComPort.Close();
}

ui::TButton* TForm1::ChannelButton(TChannel channel) const {
  return (channel.InSecondBank() ? MBt : FBt)[channel.Digit()];
}

ui::TShape* TForm1::ChannelLamp(TChannel channel) const {
  return (channel.InSecondBank() ? MS : FS)[channel.Digit()];
}

void TForm1::SelectChannel() {
  ++tuningCount_;
  const TChannel chosen(ChannelIndex);
  ComPort.WriteStr(chosen.Command(), false);

  FrekvL->setText(FrequencyText(ChannelButton(chosen)->text()));
  for (int number = 0; number < TChannel::kCount; ++number) {
    const TChannel channel(number);
    ChannelLamp(channel)->SetBrushColor(channel == chosen ? kLampOn : kLampOff);
    // What the lamps show, told to assistive technology by the channel buttons.
    ChannelButton(channel)->SetChosen(channel == chosen);
  }
}

// The command of the channel whose lamp is lit, for a receiver that may have lost it with its
// line; nothing when no lamp is lit yet.
void TForm1::ResendShownChannel() {
  for (int number = 0; number < TChannel::kCount; ++number) {
    const TChannel channel(number);
    if (ChannelLamp(channel)->BrushColor() == kLampOn) {
      ComPort.WriteStr(channel.Command(), false);
      return;
    }
  }
}

// What a click on a channel or step button ends in: the channel selected and the dial turned
// to it, which selects it once more.
void TForm1::Choose(TChannel channel) {
  ChannelIndex = channel.Number();
  SelectChannel();
  Knob1->SetPosition(ChannelIndex);
}

void TForm1::F1BtClick(QObject* Sender) {
  Choose(TChannel::OfCaption(CaptionOf(Sender)).value_or(TChannel(ChannelIndex)));
}

void TForm1::DownBtClick(QObject* Sender) {
  const TChannel current(ChannelIndex);
  if (current.InSecondBank()) return;
  Choose(current.StepInBank(StepOf(Sender)));
}

void TForm1::MDownBtClick(QObject* Sender) {
  const TChannel current(ChannelIndex);
  if (!current.InSecondBank()) return;
  Choose(current.StepInBank(StepOf(Sender)));
}

void TForm1::PortyRGClick(QObject*) {
  ++tuningCount_;
  const int index = PortyRG->ItemIndex();
  // A choice of the user's ends any look for the line of the port chosen before.
  ReconnectTimer->stop();
  ComPort.Close();
  if (index >= 0 && index <= 3) ComPort.SetPort(static_cast<comms::TPortType>(index));
  ComPort.Open();
}

void TForm1::VelkorLClick(QObject*) {
  OpenInfoPage(InfoAddress);
}

void TForm1::Knob1Change(QObject*) {
  ChannelIndex = Knob1->Position();
  SelectChannel();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == VelkorL && event->type() == QEvent::MouseButtonRelease) {
    const auto* release = static_cast<QMouseEvent*>(event);
    if (release->button() == Qt::LeftButton &&
        VelkorL->rect().contains(release->position().toPoint())) {
      ui::Guard([&] { VelkorLClick(VelkorL); });
    }
  }
  return QWidget::eventFilter(watched, event);
}
