#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "KnobWindow.h"
#include "knob/Knob.h"
#include "tests/TestPlatform.h"

// Runs the knob at two device pixels per logical pixel.
int main(int argc, char** argv) {
  qputenv("QT_SCALE_FACTOR", "2");
  UseOffscreenPlatformByDefault();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace {

TEST(KnobHighDpi, DrawsAtTheDevicePixelRatioWithWholeBlocksPerLogicalPixel) {
  knob_test::TKnobWindow window;
  knob::TKnob& knob = *window.knob;
  ASSERT_EQ(knob.devicePixelRatioF(), 2.0);
  knob.SetMax(19);
  knob.SetPosition(0);
  EXPECT_EQ(knob.Surface().size(), QSize(178, 178));
  EXPECT_EQ(knob.PointerInner(), QPoint(28, 73));
  EXPECT_EQ(knob.PointerOuter(), QPoint(25, 78));
  const QImage& image = knob.Surface();
  for (int dx : {0, 1}) {
    for (int dy : {0, 1}) {
      EXPECT_EQ(knob_test::Pixel(image.pixel(2 * 28 + dx, 2 * 73 + dy)), knob_test::Line(knob));
      EXPECT_EQ(knob_test::Pixel(image.pixel(2 * 25 + dx, 2 * 78 + dy)), knob_test::Face(knob));
    }
  }
  // The ring is two device pixels wide; the corner outside it keeps the parent's colour.
  EXPECT_EQ(image.pixel(89, 0), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(89, 1), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(0, 0), window.window.palette().color(QPalette::Window).rgb());
}

}  // namespace
