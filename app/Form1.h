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

#include "app/Channel.h"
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

  // The current channel's number (TChannel).
  std::int32_t ChannelIndex = 0;
  // The address of the information page, shown in the link label and opened by a click.
  const QString InfoAddress;
  // Opens the information page; tests put a recorder here so that no browser starts.
  std::function<void(const QString& address)> OpenInfoPage;

  comms::TComPort ComPort;

  // Remote control's view of the channels: the shown banks' frequencies from the captions.
  remote::TChannelFrequencies ChannelFrequencies() const override;
  int CurrentChannel() const override { return ChannelIndex; }
  std::uint64_t TuningCount() const override { return tuningCount_; }
  bool ChooseChannel(int channel) override;

  // The controls, for the tests and benches that work the window as its user does.
  std::array<ui::TButton*, TChannel::kPerBank> FBt{};
  std::array<ui::TButton*, TChannel::kPerBank> MBt{};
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
  void showEvent(QShowEvent* event) override;

 private:
  // Handlers: the control whose event it is, or nullptr when called directly.
  // Start-up, run by the constructor: the layout, the stored settings, the port, channel F3.
  void FormCreate(QObject* Sender);
  // Shut-down, run by the destructor: the settings stored, the port closed.
  void FormDestroy(QObject* Sender);
  // A click on any of the twenty channel buttons, FBt and MBt: the caption names the channel.
  void F1BtClick(QObject* Sender);
  // A click on either of the first bank's step buttons, DownBt ("<<") and UpBt (">>").
  void DownBtClick(QObject* Sender);
  // A click on either of the second bank's step buttons, MDownBt ("<<") and MUpBt (">>").
  void MDownBtClick(QObject* Sender);
  // A choice in the port group PortyRG, and start-up's opening of the stored port.
  void PortyRGClick(QObject* Sender);
  // A click on the information link VelkorL.
  void VelkorLClick(QObject* Sender);
  // Every position the dial Knob1 is given, by the user or by a click elsewhere.
  void Knob1Change(QObject* Sender);
  // The line of the chosen port went away: the panel looks for it again.
  void ComPortLineLost(comms::TComPort* Sender);
  // One look for a lost line: the chosen port opened again, and the shown channel written.
  void ReconnectTimerTimer(QObject* Sender);

  void SelectChannel();

  void BuildDesign();
  ui::TButton* AddButton(const QString& name, const QRect& bounds, const QString& caption,
                         void (TForm1::*handler)(QObject*));
  ui::TShape* AddLamp(const QString& name, const QRect& bounds);
  void SetTabOrder();
  void AttachDial();

  bool ChooseLayout();
  void LabelSecondBank(const std::filesystem::path& labelFile);
  void ShowOneBank();
  void SizeLink();
  void RestoreSettings(bool secondBank);
  void ReadBounds(platform::TSettingsStore& store, bool secondBank, TWindowBounds& bounds) const;
  void PlaceOnScreen(const TWindowBounds& bounds);
  void FitFrameOnScreen();
  void SaveSettings();
  void StartRemoteControl();
  void AttachReconnect();
  void ResendShownChannel();
  ui::TButton* ChannelButton(TChannel channel) const;
  ui::TShape* ChannelLamp(TChannel channel) const;
  void Choose(TChannel channel);

  // Each channel's lamp, lit for the chosen channel only.
  std::array<ui::TShape*, TChannel::kPerBank> FS{};
  std::array<ui::TShape*, TChannel::kPerBank> MS{};
  const QString programPath_;
  // Where the window's client area lies in its frame while in its normal state, which a
  // maximised or full-screen window's frame may not show; empty until known.
  std::optional<QPoint> normalFrameOffset_;
  // With two banks the link is centred on the designed width once it is sized.
  bool linkCentred_ = false;
  // Whether the window has been shown: the first show completes its layout.
  bool shown_ = false;
  // Selections and port changes since start, for remote control's read-back.
  std::uint64_t tuningCount_ = 0;
};
