#include "app/Form1.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <iterator>

#include "app/ChannelCaption.h"
#include "app/Colours.h"
#include "app/PortMap.h"
#include "knob/Knob.h"
#include "platform/Exception.h"
#include "remote/Server.h"
#include "ui/ExceptionReport.h"
#include "ui/RadioGroup.h"
#include "ui/Shape.h"

namespace {

QString CaptionOf(QObject* sender) {
  const auto* button = qobject_cast<QPushButton*>(sender);
  return button ? button->text() : QString();
}

// The channel digit of a caption; a caption without one is a design fault worth reporting.
int DigitValue(const QString& digit) {
  if (digit.size() != 1 || !digit[0].isDigit()) {
    throw platform::Exception("'" + digit.toStdString() + "' is not a valid integer value");
  }
  return digit[0].digitValue();
}

// What the receiver takes to tune to a channel: the bank's letter and the channel's digit.
std::string ReceiverCommand(std::int32_t channel) {
  const bool firstBank = channel <= 9;
  return (firstBank ? "F" : "M") + std::to_string(firstBank ? channel : channel - 10);
}

// The name of a channel's control: the bank's letter, the channel's digit and the kind of
// control ("Bt" its button, "S" its lamp).
QString ChannelControlName(std::int32_t channel, const char* kind) {
  const bool firstBank = channel <= 9;
  return QString(firstBank ? 'F' : 'M') + QString::number(firstBank ? channel : channel - 10) +
         kind;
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
  Knob1->SetMax(secondBank ? 19 : 9);
  AttachDial();
  ChannelIndex = 3;
  SelectChannel();
}

void TForm1::FormDestroy(QObject*) {
  ReconnectTimer->stop();
  SaveSettings();
  ComPort.Close();
}

void TForm1::SelectChannel() {
  ComPort.WriteStr(ReceiverCommand(ChannelIndex), false);

  const QString buttonName = ChannelControlName(ChannelIndex, "Bt");
  for (QObject* child : children()) {
    const QString name = child->objectName();
    if (name.size() >= 3 && name[2] == 'S') {
      if (auto* lamp = qobject_cast<ui::TShape*>(child)) lamp->SetBrushColor(kLampOff);
    }
    if (name == buttonName) FrekvL->setText(FrequencyText(CaptionOf(child)));
  }
  // What the lamps show, told to assistive technology by the channel buttons.
  for (std::int32_t channel = 0; channel < std::ssize(FBt) + std::ssize(MBt); ++channel) {
    ChannelButton(channel)->SetChosen(channel == ChannelIndex);
  }
  const QString lampName = ChannelControlName(ChannelIndex, "S");
  if (auto* lamp = findChild<ui::TShape*>(lampName, Qt::FindDirectChildrenOnly)) {
    lamp->SetBrushColor(kLampOn);
  }
}

// The command of the channel whose lamp is lit, for a receiver that may have lost it with its
// line; nothing when no lamp is lit yet.
void TForm1::ResendShownChannel() {
  for (std::int32_t digit = 0; digit < static_cast<std::int32_t>(FS.size()); ++digit) {
    for (const std::int32_t channel : {digit, digit + 10}) {
      if ((channel <= 9 ? FS : MS)[digit]->BrushColor() == kLampOn) {
        ComPort.WriteStr(ReceiverCommand(channel), false);
        return;
      }
    }
  }
}

void TForm1::F1BtClick(QObject* Sender) {
  const QString prefix = WithoutLeadingSpaces(CaptionOf(Sender)).left(2);
  if (prefix.startsWith('F')) ChannelIndex = DigitValue(prefix.mid(1, 1));
  if (prefix.startsWith('M')) ChannelIndex = DigitValue(prefix.mid(1, 1)) + 10;
  SelectChannel();
  Knob1->SetPosition(ChannelIndex);
}

void TForm1::DownBtClick(QObject* Sender) {
  if (ChannelIndex > 9) return;
  ChannelIndex += CaptionOf(Sender) == "<<" ? -1 : 1;
  ChannelIndex = std::clamp(ChannelIndex, 0, 9);
  SelectChannel();
  Knob1->SetPosition(ChannelIndex);
}

void TForm1::MDownBtClick(QObject* Sender) {
  if (ChannelIndex < 10) return;
  ChannelIndex += CaptionOf(Sender) == "<<" ? -1 : 1;
  ChannelIndex = std::clamp(ChannelIndex, 10, 19);
  SelectChannel();
  Knob1->SetPosition(ChannelIndex);
}

void TForm1::PortyRGClick(QObject*) {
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
