#include "app/Form1.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "app/Colours.h"
#include "app/station/Channel.h"
#include "app/station/ChannelCaption.h"
#include "app/station/PortMap.h"
#include "comms/ComPort.h"
#include "knob/Knob.h"
#include "platform/ApplicationException.h"
#include "remote/Server.h"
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
  ComPort.SetDevicePaths(&MappedDevicePath);
  Station.OnSelected = [this](TChannel chosen) { ShowSelected(chosen); };
  Station.OnChoose = [this](TChannel channel) { Choose(channel); };
  BuildDesign();
  platform::Guard([&] { FormCreate(this); });
  // Apart from start-up: a receiver that is not there yet must not keep remote control off.
  platform::Guard([&] { StartRemoteControl(); });
}

TForm1::~TForm1() {
  platform::Guard([&] { FormDestroy(this); });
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
  Station.SelectChannel();
}

void TForm1::ShowSelected(TChannel chosen) {
  FrekvL->setText(FrequencyText(Station.Channels().Caption(chosen)));
  for (int number = 0; number < TChannel::kCount; ++number) {
    const TChannel channel(number);
    ChannelLamp(channel)->SetBrushColor(channel == chosen ? kLampOn : kLampOff);
    // What the lamps show, told to assistive technology by the channel buttons.
    ChannelButton(channel)->SetChosen(channel == chosen);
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
  const int index = PortyRG->ItemIndex();
  Station.ChangePort(index >= 0 && index <= 3 ? std::optional(static_cast<comms::TPortType>(index))
                                              : std::nullopt);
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
      platform::Guard([&] { VelkorLClick(VelkorL); });
    }
  }
  return QWidget::eventFilter(watched, event);
}
