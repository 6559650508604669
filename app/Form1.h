#pragma once

#include <QCoreApplication>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "comms/ComPort.h"
#include "remote/ChannelControl.h"
#include "ui/Button.h"

class QLabel;
struct TWindowBounds;
class QTimer;

namespace knob {
class TKnob;
}
namespace platform {
class TSettingsStore;
}
namespace remote {
class TServer;
}
namespace ui {
class TRadioGroup;
class TShape;
}  // namespace ui

// The panel's one window: twenty channel buttons in two banks with their lamps, the
// frequency display, the step buttons, the channel dial, the port choice and the info link.
// Every way of choosing a channel ends in SelectChannel, which writes the channel's
// two-character command to the receiver without waiting for the line. Remote control, when
// the settings switch it on, chooses channels as the buttons do.
class TForm1 : public QWidget, public remote::TChannelControl {
  Q_OBJECT

 public:
  // programPath is the program file; the channel-label file is looked for beside it first.
  explicit TForm1(QString programPath = QCoreApplication::applicationFilePath(),
                  QWidget* parent = nullptr);
  ~TForm1() override;

  // The current channel: 0..9 the first bank ("F"), 10..19 the second ("M").
  std::int32_t ChannelIndex = 0;
  // The address of the information page, shown in the link label and opened by a click.
  const QString InfoAddress;
  // Opens the information page; tests put a recorder here so that no browser starts.
  std::function<void(const QString& address)> OpenInfoPage;

  comms::TComPort ComPort;

  // Handlers: the control whose event it is, or nullptr when called directly.
  void FormCreate(QObject* Sender);
  void FormDestroy(QObject* Sender);
  void F1BtClick(QObject* Sender);
  void DownBtClick(QObject* Sender);
  void MDownBtClick(QObject* Sender);
  void PortyRGClick(QObject* Sender);
  void VelkorLClick(QObject* Sender);
  void Knob1Change(QObject* Sender);
  // The line of the chosen port went away: the panel looks for it again.
  void ComPortLineLost(comms::TComPort* Sender);
  // One look for a lost line: the chosen port opened again, and the shown channel written.
  void ReconnectTimerTimer(QObject* Sender);

  void SelectChannel();

  // Remote control's view of the channels: the shown banks' frequencies from the captions.
  remote::TChannelFrequencies ChannelFrequencies() const override;
  int CurrentChannel() const override { return ChannelIndex; }
  bool ChooseChannel(int channel) override;

  std::array<ui::TButton*, 10> FBt{};
  std::array<ui::TShape*, 10> FS{};
  std::array<ui::TButton*, 10> MBt{};
  std::array<ui::TShape*, 10> MS{};
  QPushButton* DownBt = nullptr;
  QPushButton* UpBt = nullptr;
  QPushButton* MDownBt = nullptr;
  QPushButton* MUpBt = nullptr;
  ui::TRadioGroup* PortyRG = nullptr;
  QLabel* FrekvL = nullptr;
  QLabel* VelkorL = nullptr;
  knob::TKnob* Knob1 = nullptr;
  // Runs only while the chosen port's line is away: one look a second.
  QTimer* ReconnectTimer = nullptr;
  // The remote-control server while it listens, else empty.
  std::unique_ptr<remote::TServer> RemoteServer;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void BuildDesign();
  ui::TButton* AddButton(const QString& name, const QRect& bounds, const QString& caption,
                         void (TForm1::*handler)(QObject*));
  ui::TShape* AddLamp(const QString& name, const QRect& bounds);
  void SetTabOrder();
  void AttachDial();

  bool ChooseLayout();
  void LabelSecondBank(const std::filesystem::path& labelFile);
  void ShowOneBank();
  void RestoreSettings(bool secondBank);
  void ReadBounds(platform::TSettingsStore& store, bool secondBank, TWindowBounds& bounds) const;
  void PlaceOnScreen(const TWindowBounds& bounds);
  void SaveSettings();
  void StartRemoteControl();
  ui::TButton* ChannelButton(int channel) const;
  void AttachReconnect();
  void ResendShownChannel();

  const QString programPath_;
  // Where the window's client area lies in its frame while in its normal state, which a
  // maximised or full-screen window's frame may not show; empty until known.
  std::optional<QPoint> normalFrameOffset_;
};
