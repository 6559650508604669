// The window as designed: what it and its controls hold before start-up runs.
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>

#include "app/Colours.h"
#include "app/Form1.h"
#include "app/Icon.h"
#include "app/WindowSize.h"
#include "app/station/FirstBank.h"
#include "knob/Knob.h"
#include "platform/ApplicationException.h"
#include "ui/Button.h"
#include "ui/FittingLabel.h"
#include "ui/RadioGroup.h"
#include "ui/Shape.h"

namespace {

// The design's faces, Windows' own: the display's, in which it was laid out, and the other
// controls'.
constexpr const char* kDisplayFace = "Arial";
constexpr const char* kControlFace = "System";

// Where a design face is missing, a sans face of Arial's widths stands in, then the platform's
// sans, not whatever face the system falls back on, which may be any it has (a mathematics
// face with odd heights, say). The platform's sans comes last: under wine it may be missing
// itself.
void SubstituteMissingFaces() {
  const QStringList standIns = {"Liberation Sans", "Arimo",
                                QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()};
  QFont::insertSubstitutions(kDisplayFace, standIns);
  QFont::insertSubstitutions(kControlFace, standIns);
}

QFont DesignFont(const QString& family, int pixelHeight) {
  QFont font(family);
  font.setPixelSize(pixelHeight);
  font.setBold(true);
  return font;
}

}  // namespace

void TForm1::BuildDesign() {
  setWindowTitle("TEST VORTAN/PIKTOR/RS232");
  setWindowIcon(PanelIcon());
  SubstituteMissingFaces();
  move(200, 111);
  resize(kDesignedSize);
  setFont(DesignFont(kControlFace, 11));

  for (int d = 0; d < TChannel::kPerBank; ++d) {
    const TChannel first = TChannel::InBank(false, d);
    const TChannel second = TChannel::InBank(true, d);
    FBt[d] = AddButton(first.ButtonName(), QRect(16, 88 + 32 * d, 140, 25), kFirstBankCaptions[d],
                       &TForm1::F1BtClick);
    FS[d] = AddLamp(first.LampName(), QRect(176, 92 + 32 * d, 17, 17));
    MBt[d] = AddButton(second.ButtonName(), QRect(224, 88 + 32 * d, 143, 25), kFirstBankCaptions[d],
                       &TForm1::F1BtClick);
    MS[d] = AddLamp(second.LampName(), QRect(384, 92 + 32 * d, 17, 17));
  }
  DownBt = AddButton("DownBt", QRect(16, 416, 57, 25), "<<", &TForm1::DownBtClick);
  UpBt = AddButton("UpBt", QRect(96, 416, 57, 25), ">>", &TForm1::DownBtClick);
  MDownBt = AddButton("MDownBt", QRect(224, 416, 57, 25), "<<", &TForm1::MDownBtClick);
  MUpBt = AddButton("MUpBt", QRect(304, 416, 57, 25), ">>", &TForm1::MDownBtClick);

  PortyRG = new ui::TRadioGroup(this);
  PortyRG->setObjectName("PortyRG");
  // A row clear of the dial, which paints its whole square: on the dial's last row, as first
  // designed, the group's top border was hidden, and right below it the two would still share
  // a row of device pixels at scales between 1 and 2.
  PortyRG->setGeometry(424, 106, 81, 161);
  // The group has no title on screen; assistive technology names it as a user would.
  PortyRG->setAccessibleName("Port");
  PortyRG->SetItems({"COM1", "COM2", "COM3", "COM4"});
  PortyRG->OnClick = [this](QObject* sender) { PortyRGClick(sender); };

  FrekvL = new ui::TFittingLabel(this);
  FrekvL->setObjectName("FrekvL");
  FrekvL->setTextFormat(Qt::PlainText);
  FrekvL->setGeometry(16, 16, 385, 62);
  FrekvL->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  FrekvL->setFont(DesignFont(kDisplayFace, 53));
  FrekvL->setAutoFillBackground(true);
  QPalette display = FrekvL->palette();
  display.setColor(QPalette::Window, Qt::black);
  display.setColor(QPalette::WindowText, Qt::yellow);
  FrekvL->setPalette(display);
  FrekvL->setText("137,40");

  VelkorL = new QLabel(this);
  VelkorL->setObjectName("VelkorL");
  VelkorL->setTextFormat(Qt::PlainText);
  QFont link = DesignFont(kControlFace, 11);
  link.setUnderline(true);
  VelkorL->setFont(link);
  QPalette linkColours = VelkorL->palette();
  linkColours.setColor(QPalette::WindowText, Qt::black);
  VelkorL->setPalette(linkColours);
  VelkorL->setCursor(Qt::PointingHandCursor);
  VelkorL->setText("INFO: " + InfoAddress);
  // Sized to its text as the window is first shown: see SizeLink.
  VelkorL->move(128, 456);
  VelkorL->installEventFilter(this);

  Knob1 = new knob::TKnob(this);
  Knob1->setObjectName("Knob1");
  Knob1->setGeometry(416, 16, 89, 89);
  Knob1->SetMax(TChannel::kCount - 1);
  Knob1->SetCaption("Knob1");
  // Read out as a user would call it, rather than by its caption.
  Knob1->setAccessibleName("Channel");
  AttachDial();

  SetTabOrder();
}

ui::TButton* TForm1::AddButton(const QString& name, const QRect& bounds, const QString& caption,
                               void (TForm1::*handler)(QObject*)) {
  auto* button = new ui::TButton(caption, this);
  button->setObjectName(name);
  button->setGeometry(bounds);
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this,
          [this, button, handler] { platform::Guard([&] { (this->*handler)(button); }); });
  return button;
}

ui::TShape* TForm1::AddLamp(const QString& name, const QRect& bounds) {
  auto* lamp = new ui::TShape(this);
  lamp->setObjectName(name);
  lamp->setGeometry(bounds);
  lamp->SetBrushColor(kLampOff);
  return lamp;
}

void TForm1::AttachDial() {
  Knob1->OnChange = [this](QObject* sender) { Knob1Change(sender); };
}

void TForm1::SetTabOrder() {
  const std::array<QWidget*, 26> order = {
      FBt[1],  FBt[2], FBt[3], FBt[4], FBt[5], DownBt, UpBt,   PortyRG, FBt[6],
      FBt[7],  FBt[8], FBt[9], FBt[0], MBt[1], MBt[2], MBt[3], MBt[4],  MBt[5],
      MDownBt, MUpBt,  MBt[6], MBt[7], MBt[8], MBt[9], MBt[0], Knob1,
  };
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}
