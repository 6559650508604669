// One bank or two, decided by the channel-label file beside the program.
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <filesystem>
#include <fstream>

#include "knob/Knob.h"
#include "tests/app/PanelFixture.h"
#include "ui/FittingLabel.h"
#include "ui/RadioGroup.h"

namespace {

std::vector<std::string> HiddenControls(TForm1& panel) {
  std::vector<std::string> hidden;
  for (auto* control : panel.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (control->isHidden()) hidden.push_back(control->objectName().toStdString());
  }
  std::sort(hidden.begin(), hidden.end());
  return hidden;
}

TEST_F(PanelTest, WithoutTheLabelFileOneBankIsShownInTheNarrowLayout) {
  for (const bool folderOfThatName : {false, true}) {
    SCOPED_TRACE(folderOfThatName ? "a folder named Orvento.dat" : "no file");
    if (folderOfThatName) std::filesystem::create_directory(programDir + "/Orvento.dat");
    TForm1& panel = Start();
    std::vector<std::string> secondBank = {"MDownBt", "MUpBt"};
    for (int d = 0; d < 10; ++d) {
      secondBank.push_back("M" + std::to_string(d) + "Bt");
      secondBank.push_back("M" + std::to_string(d) + "S");
    }
    std::sort(secondBank.begin(), secondBank.end());
    EXPECT_EQ(HiddenControls(panel), secondBank);
    EXPECT_EQ(panel.MBt[5]->text(), "   F5 - 137,9125 MHz") << "hidden captions stay as designed";
    EXPECT_EQ(panel.PortyRG->geometry(), QRect(246, 248, 81, 161));
    EXPECT_EQ(panel.Knob1->geometry(), QRect(231, 100, 130, 130));
    EXPECT_EQ(panel.FrekvL->geometry(), QRect(16, 16, 365, 62));
    EXPECT_EQ(panel.VelkorL->x(), 128);
    EXPECT_EQ(panel.Knob1->Max(), 9);
    EXPECT_EQ(panel.width(), 522) << "the designed width, the minimum is only lower";
    Stop();
  }
}

TEST_F(PanelTest, TheLabelFileLabelsTheSecondBank) {
  PutLabelFile(
      "; second bank\r\n[other]\r\nm0=wrong section\r\n[Frekvence]\r\n"
      "m1=137,10\r\nM5 = 137,9125\r\nm2=137,123\r\nm4=first\r\nm4=second\r\n"
      "m6=\xE8\x61\x73\r\nm7=" +
      std::string(5000, '9') + "\r\n");
  TForm1& panel = Start();
  const struct {
    int digit;
    QString caption;
  } cases[] = {
      {1, "M1 - 137,10 MHz"},       // 15 characters: no spaces in front
      {5, "   M5 - 137,9125 MHz"},  // longer: three spaces
      {2, "   M2 - 137,123 MHz"},   // 16 characters
      {0, "M0 -  MHz"},             // only in another section
      {3, "M3 -  MHz"},             // missing key
      {4, "M4 - first MHz"},        // the first of duplicate keys
      {6, QString::fromUtf8("M6 - \xC4\x8D"
                            "as MHz")},               // Windows-1250 text
      {7, "   M7 - " + QString(1023, '9') + " MHz"},  // at most 1023 characters kept
  };
  for (const auto& c : cases) EXPECT_EQ(panel.MBt[c.digit]->text(), c.caption) << c.digit;
  EXPECT_EQ(HiddenControls(panel), std::vector<std::string>{});
  EXPECT_EQ(panel.Knob1->Max(), 19);
  EXPECT_EQ(panel.VelkorL->x(), (522 - panel.VelkorL->width()) / 2);
  EXPECT_EQ(panel.PortyRG->geometry(), QRect(424, 106, 81, 161));

  ASSERT_EQ(receiver.Read(2), "F3");
  Click(panel.MBt[1]);
  EXPECT_EQ(receiver.Read(4), "M1M1");
  EXPECT_EQ(panel.FrekvL->text(), "137,10 MHz");
  Click(panel.MBt[5]);
  EXPECT_EQ(receiver.Read(4), "M5M5");
  EXPECT_EQ(panel.FrekvL->text(), "137,9125 MHz");
}

// The program may be unpacked into a folder named in any script: the label file beside it is
// found and read all the same.
TEST_F(PanelTest, TheLabelFileIsReadInAFolderNamedInAnyScript) {
  for (const char8_t* name :
       {u8"Sta\u017Een\u00E9", u8"\u0417\u0430\u0433\u0440\u0443\u0437\u043A\u0438",
        u8"\u4E0B\u8F7D", u8"two words"}) {
    const std::filesystem::path folder = std::filesystem::path(programDir) / name;
    SCOPED_TRACE(QString::fromStdU16String(folder.u16string()).toStdString());
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Orvento.dat", std::ios::binary) << "[frekvence]\nm1=137,10\n";
    TForm1& panel = StartIn(folder);
    EXPECT_TRUE(panel.MBt[1]->isVisibleTo(&panel)) << "two banks";
    EXPECT_EQ(panel.MBt[1]->text(), "M1 - 137,10 MHz");
    Stop();
  }
}

// The columns of an image that hold anything but the background colour, first to last.
std::pair<int, int> InkColumns(const QImage& image, QRgb background) {
  int first = image.width();
  int last = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == background) continue;
      first = std::min(first, x);
      last = std::max(last, x);
    }
  }
  return {first, last};
}

// The width of a text's ink when drawn in `font` with nothing in the way.
int InkWidth(const QString& text, const QFont& font) {
  QImage image(QFontMetrics(font).horizontalAdvance(text) + 200, 200, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::yellow);
  painter.drawText(image.rect(), Qt::AlignCenter, text);
  painter.end();
  const auto [first, last] = InkColumns(image, qRgb(0, 0, 0));
  return last - first + 1;
}

TEST_F(PanelTest, TheDisplayShowsTheWidestFrequencyWholeInAnyFont) {
  // Liberation Sans has Arial's widths, which the display was laid out for; DejaVu Sans is a
  // common fallback and much wider.
  const struct {
    bool secondBank;
    const char* family;
    bool designSize;
  } cases[] = {
      {true, "Liberation Sans", true},
      {false, "Liberation Sans", true},
      {true, "DejaVu Sans", false},
      {false, "DejaVu Sans", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.family) + (c.secondBank ? ", two banks" : ", one bank"));
    std::filesystem::remove(programDir + "/Orvento.dat");
    if (c.secondBank) PutLabelFile("[frekvence]\n");
    TForm1& panel = Start();
    auto* display = qobject_cast<ui::TFittingLabel*>(panel.FrekvL);
    ASSERT_NE(display, nullptr);
    QFont font = display->font();
    font.setFamily(c.family);
    ASSERT_EQ(QFontInfo(font).family(), c.family) << "the font is not installed";
    display->setFont(font);
    Click(panel.FBt[5]);
    ASSERT_EQ(display->text(), "137,9125 MHz");

    EXPECT_EQ(display->ShownFont().pixelSize() == 53, c.designSize);
    const QImage shown = display->grab().toImage();
    const auto [first, last] = InkColumns(shown, qRgb(0, 0, 0));
    EXPECT_GT(first, 0) << "cut on the left";
    EXPECT_LT(last, shown.width() - 1) << "cut on the right";
    EXPECT_NEAR(last - first + 1, InkWidth(display->text(), display->ShownFont()), 1)
        << "the whole text is drawn";
    Stop();
  }
}

// Where a design face is missing, a sans face of Arial's widths stands in, never whatever face
// the system falls back on; and the design's bold is kept everywhere.
TEST_F(PanelTest, SansFacesOfArialsWidthsStandInForMissingDesignFaces) {
  TForm1& panel = Start();
  const QStringList designOrStandIn = {"Arial", "System", "Liberation Sans", "Arimo"};
  for (QWidget* control :
       std::initializer_list<QWidget*>{panel.FrekvL, panel.FBt[0], panel.VelkorL}) {
    const QFontInfo shown(control->font());
    EXPECT_TRUE(designOrStandIn.contains(shown.family()))
        << control->objectName().toStdString() << ": " << shown.family().toStdString();
    EXPECT_TRUE(shown.bold()) << control->objectName().toStdString();
  }
}

// The rows of an image that hold anything but the background colour, first to last.
std::pair<int, int> InkRows(const QImage& image, QRgb background) {
  return InkColumns(image.transformed(QTransform().rotate(90)), background);
}

// The size of a text's ink when drawn in `font` with nothing in the way, from a baseline on
// whole pixels as the display's.
QSize InkSize(const QString& text, const QFont& font) {
  const int room = QFontMetrics(font).horizontalAdvance(text) + 400;
  QImage image(room, room, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::yellow);
  painter.drawText(QPoint(200, room / 2), text);
  painter.end();
  const auto [left, right] = InkColumns(image, qRgb(0, 0, 0));
  const auto [top, bottom] = InkRows(image, qRgb(0, 0, 0));
  return QSize(right - left + 1, bottom - top + 1);
}

// Accented capitals rise above the cap height, stacked marks above any face's ascent, and
// descenders go below the baseline: the display shows every label's ink whole.
TEST_F(PanelTest, TheDisplayShowsEveryLabelsInkWhole) {
  const char* labels[] = {
      "\xC5\xBD\xC3\x81\xC3\x89 137,5",          // accented capitals
      "\xC5\xBD\xCC\x8C\xCC\x8C\xCC\x8C 137,5",  // a caron stacked thrice above them
      "Qjgy\xC5\xBD\xCC\xA7\xCC\xA7\xCC\xA7",    // cedillas stacked below a descender
      "\xC5\xBD\xC5\xBD\xC5\xBD\xC5\xBD\xC5\xBD\xC5\xBD\xC5\xBD\xC5\xBD\xC5\xBD\xC5\xBD",  // too
                                                                                           // wide
  };
  for (const char* label : labels) {
    SCOPED_TRACE(label);
    PutLabelFile(std::string("[frekvence]\nm1=") + label + "\n");
    TForm1& panel = Start();
    auto* display = qobject_cast<ui::TFittingLabel*>(panel.FrekvL);
    ASSERT_NE(display, nullptr);
    Click(panel.MBt[1]);
    ASSERT_EQ(display->text(), QString::fromUtf8(label) + " MHz");
    const QImage shown = display->grab().toImage();
    const auto [left, right] = InkColumns(shown, qRgb(0, 0, 0));
    const auto [top, bottom] = InkRows(shown, qRgb(0, 0, 0));
    const QSize ink = InkSize(display->text(), display->ShownFont());
    EXPECT_EQ(bottom - top + 1, ink.height()) << "the whole height is drawn";
    EXPECT_EQ(right - left + 1, ink.width()) << "the whole width is drawn";
    Stop();
  }
}

TEST_F(PanelTest, WithTwoBanksTheLinkIsCentredOnTheDesignedWidthNotTheRestoredOne) {
  PutLabelFile("[frekvence]\n");
  StoreFormular("Width=600\n");
  TForm1& panel = Start();
  ASSERT_EQ(panel.width(), 600);
  const int labelWidth = panel.VelkorL->width();
  EXPECT_EQ(panel.VelkorL->x(), (522 - labelWidth) / 2);
  EXPECT_NE(panel.VelkorL->x(), (600 - labelWidth) / 2);
  EXPECT_EQ(panel.VelkorL->y(), 456);
}

TEST_F(PanelTest, TabVisitsTheControlsInTheDesignedOrder) {
  PutLabelFile("[frekvence]\n");
  TForm1& panel = Start();
  std::vector<std::string> order;
  QWidget* control = panel.FBt[1];
  do {
    if (control->parentWidget() == &panel && (control->focusPolicy() & Qt::TabFocus)) {
      order.push_back(control->objectName().toStdString());
    }
    control = control->nextInFocusChain();
  } while (control != panel.FBt[1]);
  EXPECT_EQ(order,
            (std::vector<std::string>{
                "F1Bt",    "F2Bt",  "F3Bt", "F4Bt", "F5Bt", "DownBt", "UpBt", "PortyRG", "F6Bt",
                "F7Bt",    "F8Bt",  "F9Bt", "F0Bt", "M1Bt", "M2Bt",   "M3Bt", "M4Bt",    "M5Bt",
                "MDownBt", "MUpBt", "M6Bt", "M7Bt", "M8Bt", "M9Bt",   "M0Bt", "Knob1"}));
}

TEST_F(PanelTest, UnusableLabelFilesStillOfferTheSecondBankWithEmptyLabels) {
  const std::string cases[] = {
      "",
      std::string("\0\x01\xFF\xFE[\0]=\n\x80\x81", 12),
      "[elsewhere]\nm0=137,15\n",
  };
  for (const auto& content : cases) {
    PutLabelFile(content);
    TForm1& panel = Start();
    for (int d = 0; d < 10; ++d) {
      EXPECT_EQ(panel.MBt[d]->text(), "M" + QString::number(d) + " -  MHz");
    }
    EXPECT_TRUE(panel.MBt[0]->isVisibleTo(&panel));
    EXPECT_EQ(panel.Knob1->Max(), 19);
    Stop();
  }
}

// The window drawn at a scale, as a screen of that device-pixel ratio shows it.
QImage Rendered(QWidget& window, qreal scale) {
  QImage image(QSize(qCeil(window.width() * scale), qCeil(window.height() * scale)),
               QImage::Format_RGB32);
  image.setDevicePixelRatio(scale);
  window.render(&image);
  return image;
}

// The device pixels a control covers at a scale: those its logical rectangle touches.
QRect DeviceRect(const QRect& rect, qreal scale) {
  const int left = qFloor(rect.x() * scale);
  const int top = qFloor(rect.y() * scale);
  return QRect(QPoint(left, top), QPoint(qCeil((rect.x() + rect.width()) * scale) - 1,
                                         qCeil((rect.y() + rect.height()) * scale) - 1));
}

// How many pixels of two images of one size differ.
int DifferingPixels(const QImage& a, const QImage& b) {
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  }
  return differing;
}

// Where the port group's items may lie: inside its frame, below its title.
QRect GroupContents(const ui::TRadioGroup& group) {
  QStyleOptionGroupBox option;
  option.initFrom(&group);
  option.text = group.title();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  return group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents,
                                       &group);
}

// A style for the length of a test; the application's own is put back after it.
class TScopedStyle {
 public:
  explicit TScopedStyle(const QString& name) : saved_(QApplication::style()->name()) {
    QApplication::setStyle(name);
  }
  ~TScopedStyle() { QApplication::setStyle(saved_); }

 private:
  const QString saved_;
};

// No control lies over another, so none hides part of another: their rectangles (the port
// group's with its frame and title) are apart, also in device pixels at scales 1 to 2, the
// group's items lie within its frame, and the window shows the group as it draws itself.
TEST_F(PanelTest, NoControlCoversAnotherInEitherLayoutStyleOrScale) {
  for (const QString& style : QStyleFactory::keys()) {
    const TScopedStyle scopedStyle(style);
    for (const bool secondBank : {false, true}) {
      SCOPED_TRACE(style.toStdString() + (secondBank ? ", two banks" : ", one bank"));
      std::filesystem::remove(programDir + "/Orvento.dat");
      if (secondBank) PutLabelFile("[frekvence]\nm1=137,10\n");
      TForm1& panel = Start();
      std::vector<QWidget*> controls;
      for (auto* control : panel.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (control->isVisibleTo(&panel)) controls.push_back(control);
      }
      for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
          EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
              << controls[i]->objectName().toStdString() << " and "
              << controls[j]->objectName().toStdString();
        }
      }
      const QRect inside = GroupContents(*panel.PortyRG);
      for (auto* item : panel.PortyRG->findChildren<QWidget*>()) {
        EXPECT_TRUE(inside.contains(item->geometry())) << item->objectName().toStdString();
      }

      for (const qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        for (std::size_t i = 0; i < controls.size(); ++i) {
          for (std::size_t j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(DeviceRect(controls[i]->geometry(), scale)
                             .intersects(DeviceRect(controls[j]->geometry(), scale)))
                << controls[i]->objectName().toStdString() << " and "
                << controls[j]->objectName().toStdString() << " share device pixels";
          }
        }
      }
      // The group's frame and items as the window shows them are those of the group drawn alone.
      for (const qreal scale : {1.0, 2.0}) {
        const QImage window = Rendered(panel, scale);
        const QRect area = DeviceRect(panel.PortyRG->geometry(), scale);
        QImage alone(area.size(), QImage::Format_RGB32);
        alone.setDevicePixelRatio(scale);
        alone.fill(panel.palette().color(QPalette::Window));
        panel.PortyRG->render(&alone);
        EXPECT_EQ(DifferingPixels(window.copy(area), alone), 0) << "scale " << scale;
      }
      Stop();
    }
  }
}

}  // namespace
