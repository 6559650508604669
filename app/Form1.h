#pragma once

#include <QCoreApplication>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/station/Channel.h"
#include "app/station/Station.h"
#include "ui/Button.h"

class QLabel;
struct TWindowBounds;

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
// The window shows its station and chooses through it: every way of choosing a channel ends
// in SelectChannel, which has the station write the channel's two-character command to the
// receiver without waiting for the line, and then shows it. Remote control, when the settings
// switch it on, chooses channels as the buttons do.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // programPath is the program file; the channel-label file is looked for beside it first.
  explicit TForm1(QString programPath = QCoreApplication::applicationFilePath(),
                  QWidget* parent = nullptr);
  ~TForm1() override;

  // Declared first: the window's names below stand for its parts.
  TStation Station;
  // The window's names for what its station holds: the current channel's number (TChannel),
  // the port, and the timer that runs only while the chosen port's line is away.
  std::int32_t& ChannelIndex = Station.ChannelIndex;
  comms::TComPort& ComPort = Station.ComPort;
  QTimer* const ReconnectTimer = &Station.ReconnectTimer;
  // Remote control's view of the channels the window offers.
  remote::TChannelFrequencies ChannelFrequencies() const { return Station.ChannelFrequencies(); }

  // The address of the information page, shown in the link label and opened by a click.
  const QString InfoAddress;
  // Opens the information page; tests put a recorder here so that no browser starts.
  std::function<void(const QString& address)> OpenInfoPage;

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
  void SelectChannel();
  // Shows a channel whose command was written: the display, and the lamps lit for it alone.
  void ShowSelected(TChannel chosen);

  void BuildDesign();
  ui::TButton* AddButton(const QString& name, const QRect& bounds, const QString& caption,
                         void (TForm1::*handler)(QObject*));
  ui::TShape* AddLamp(const QString& name, const QRect& bounds);
  void SetTabOrder();
  void AttachDial();

  bool ChooseLayout();
  void LabelSecondBank();
  void ShowOneBank();
  void SizeLink();
  void RestoreSettings(bool secondBank);
  void ReadBounds(platform::TSettingsStore& store, bool secondBank, TWindowBounds& bounds) const;
  void PlaceOnScreen(const TWindowBounds& bounds);
  void FitFrameOnScreen();
  void SaveSettings();
  void StartRemoteControl();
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
};
