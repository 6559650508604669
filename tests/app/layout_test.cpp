// One bank or two, decided by the channel-label file beside the program.
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <filesystem>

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
  EXPECT_EQ(panel.PortyRG->geometry(), QRect(424, 104, 81, 161));

  ASSERT_EQ(receiver.Read(2), "F3");
  Click(panel.MBt[1]);
  EXPECT_EQ(receiver.Read(4), "M1M1");
  EXPECT_EQ(panel.FrekvL->text(), "137,10 MHz");
  Click(panel.MBt[5]);
  EXPECT_EQ(receiver.Read(4), "M5M5");
  EXPECT_EQ(panel.FrekvL->text(), "137,9125 MHz");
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

}  // namespace
