// What the screen shows after the knob turns: only the pointer is redrawn and only the area it
// touched is handed to the screen, so that area must hold every pixel the turn changed.
//   knob_flush_test SCALE      runs the whole test at SCALE device pixels per logical pixel
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "KnobWindow.h"
#include "knob/Knob.h"
#include "tests/TestPlatform.h"

namespace {

qreal scale = 1;

// A shown window with one 89 by 89 knob of range 0..19 at a fractional-friendly odd place.
class TScreenKnob {
 public:
  explicit TScreenKnob(int position) {
    window.resize(140, 130);
    knob = new knob::TKnob(&window);
    knob->setGeometry(13, 11, 89, 89);
    knob->SetMax(19);
    knob->SetPosition(position);
    // The ring shows focus, and which of several new windows the system activates (and so
    // which knob takes focus) is the system's choice, made whenever it likes.
    knob->setFocusPolicy(Qt::NoFocus);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) ADD_FAILURE() << "window not exposed";
    Settle();
  }

  // Runs the paint cycle until nothing is left to paint.
  void Settle() {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
  }

  // The knob's pixels as the screen holds them: the window's backing store, which Qt paints
  // only where a widget asked for it. At a fractional scale the device pixels on the knob's
  // edge are shared with the window around it; only those wholly inside the knob are its own.
  QImage Screen() const {
    QPaintDevice* device = window.backingStore()->paintDevice();
    EXPECT_EQ(device->devType(), QInternal::Image);
    const QRectF area(QRectF(knob->geometry()).topLeft() * scale,
                      QRectF(knob->geometry()).bottomRight() * scale);
    const QRect inside(QPoint(std::ceil(area.left()), std::ceil(area.top())),
                       QPoint(std::floor(area.right()) - 1, std::floor(area.bottom()) - 1));
    return static_cast<QImage*>(device)->copy(inside);
  }

  QWidget window;
  knob::TKnob* knob = nullptr;
};

TEST(KnobFlush, EveryStepUpAndDownShowsWhatAWholePaintShows) {
  TScreenKnob turned(0);
  ASSERT_EQ(turned.knob->devicePixelRatioF(), scale);
  std::vector<int> steps;
  for (int p = 1; p <= 19; ++p) steps.push_back(p);
  for (int p = 18; p >= 0; --p) steps.push_back(p);
  for (const int position : steps) {
    const int from = turned.knob->Position();
    turned.knob->SetPosition(position);
    turned.Settle();
    const TScreenKnob whole(position);
    const auto difference = FirstDifference(turned.Screen(), whole.Screen());
    EXPECT_EQ(difference, std::nullopt)
        << "at scale " << scale << ", " << from << " -> " << position << ": device pixel ("
        << difference.value_or(QPoint()).x() << ", " << difference.value_or(QPoint()).y() << ")";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    scale = std::strtod(argv[1], nullptr);
    qputenv("QT_SCALE_FACTOR", argv[1]);
  }
  UseOffscreenPlatformByDefault();
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
