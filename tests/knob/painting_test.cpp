/*
 * Reads single pixels of painted knobs and compares them with the colours expected of the pointer,
 * the face, the border ring and the corners, then checks the size rules on which those places
 * depend. The coordinates hold only for the side they are given with: 89 pixels put the centre at
 * (44, 44) with a radius of 44. Focus changes the ring and waiting paint events change a count, so
 * tests that depend on these settle them first.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <optional>

#include "KnobWindow.h"
#include "knob/Knob.h"

namespace {

using knob_test::Face;
using knob_test::Highlight;
using knob_test::PixelAt;
using knob_test::Shadow;
using knob_test::TKnobWindow;

// The first pixel in which two images differ, or none.
// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
 public:
  // A filter sees the widget's events before the widget does; returning false below lets them
  // through, so counting does not stop the painting.
  explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// At 89 pixels the ends lie 33 and 39 units from the centre: at 90 degrees y is 44 - 33 = 11 and
// 44 - 39 = 5. At 240 and -60 degrees the sideways offsets 16.5 and 19.5 come out as 16 and 19,
// hence x is 28 and 25 on the left, 60 and 63 on the right.
TEST(KnobPointer, EndPointsAtTheseAnglesLieOnThesePixels) {
  // With the range 0..300 one step is one degree: the position is 240 - angle.
  const struct {
    int side, max, position, angle;
    QPoint inner, outer;
  } cases[] = {
      {89, 300, 0, 240, {28, 73}, {25, 78}}, {89, 300, 150, 90, {44, 11}, {44, 5}},
      {89, 300, 240, 0, {77, 44}, {83, 44}}, {89, 300, 300, -60, {60, 73}, {63, 78}},
      {130, 19, 10, 82, {73, 12}, {73, 6}},
  };
  for (const auto& c : cases) {
    TKnobWindow window(c.side);
    knob::TKnob& knob = *window.knob;
    knob.SetMax(c.max);
    knob.SetPosition(c.position);
    ASSERT_EQ(knob.Angle(), c.angle);
    EXPECT_EQ(knob.PointerInner(), c.inner) << c.angle;
    EXPECT_EQ(knob.PointerOuter(), c.outer) << c.angle;
    // The line starts on its inner end point and leaves out its outer one; so does the
    // highlight one unit right and below, which may run through the pointer's end point.
    EXPECT_EQ(PixelAt(knob, c.inner), knob_test::Line(knob)) << c.angle;
    EXPECT_NE(PixelAt(knob, c.outer), knob_test::Line(knob)) << c.angle;
    EXPECT_EQ(PixelAt(knob, c.outer + QPoint(1, 1)), Face(knob)) << c.angle;
  }
}

TEST(KnobPointer, TheHighlightRunsOneUnitRightAndBelow) {
  TKnobWindow window;
  knob::TKnob& knob = *window.knob;
  knob.SetMax(19);
  knob.SetPosition(0);
  // At position 0 the pointer runs from (28, 73) to (25, 78), so the highlight starts on (29, 74)
  // and leaves out (26, 79).
  EXPECT_EQ(PixelAt(knob, {29, 74}), Highlight(knob));
  EXPECT_EQ(PixelAt(knob, {26, 79}), Face(knob));
}

TEST(KnobPointer, RedrawingOnlyThePointerLeavesWhatAWholePaintDraws) {
  // Each step turns one knob; a second knob of the same size is painted whole at the target.
  const struct { int from, to; } steps[] = {{0, 0}, {0, 19}, {19, 10}, {10, 11}, {11, 3}, {3, 3}};
  TKnobWindow window;
  knob::TKnob& turned = *window.knob;
  turned.clearFocus();  // as unfocused as the knobs it is compared with
  turned.SetMax(19);
  // One knob goes through all the steps, so a trace left by one of them also shows in the later
  // comparisons. Steps with equal ends check a redraw in place.
  for (const auto& step : steps) {
    turned.SetPosition(step.from);
    turned.SetPosition(step.to);
    auto* fresh = new knob::TKnob(&window.window);
    fresh->setGeometry(150, 10, 89, 89);
    fresh->SetMax(19);
    fresh->SetPosition(step.to);
    EXPECT_EQ(FirstDifference(turned.Surface(), fresh->Surface()), std::nullopt)
        << step.from << " -> " << step.to;
    delete fresh;
  }
}

// Focus blackens the whole ring. Without it an enabled knob is black only at the lower right, and
// a disabled one has the shadow colour all round.
TEST(KnobBorder, TheRingShowsFocusAndTheEnabledState) {
  const struct {
    bool focused, enabled;
    bool upperLeftBlack, lowerRightBlack;
  } cases[] = {
      {true, true, true, true},
      {false, true, false, true},
      {false, false, false, false},
  };
  for (const auto& c : cases) {
    TKnobWindow window;
    knob::TKnob& knob = *window.knob;
    auto* other = new QPushButton("other", &window.window);
    other->move(150, 10);
    other->show();
    (c.focused ? static_cast<QWidget*>(&knob) : other)->setFocus(Qt::TabFocusReason);
    knob.setEnabled(c.enabled);
    const QColor black(Qt::black);
    const QColor shadow = Shadow(knob);
    for (QPoint at : {QPoint(44, 0), QPoint(0, 44)}) {
      EXPECT_EQ(PixelAt(knob, at), c.upperLeftBlack ? black : shadow) << c.focused << c.enabled;
    }
    for (QPoint at : {QPoint(44, 88), QPoint(88, 44)}) {
      EXPECT_EQ(PixelAt(knob, at), c.lowerRightBlack ? black : shadow) << c.focused << c.enabled;
    }
  }
}

TEST(KnobFace, IsLitFromTheUpperLeftAndSitsOnTheParentsColour) {
  TKnobWindow window;
  knob::TKnob& knob = *window.knob;
  const QColor parent =
      knob_test::Pixel(window.window.palette().color(window.window.backgroundRole()).rgb());
  // The pointer rests at 240 degrees, at the lower left, so none of these probes falls on it.
  EXPECT_EQ(PixelAt(knob, {44, 44}), Face(knob));
  EXPECT_EQ(PixelAt(knob, {45, 2}), Highlight(knob));
  EXPECT_EQ(PixelAt(knob, {44, 87}), Shadow(knob));
  // The first pointer drawn erased nothing at its recorded (0, 0).
  EXPECT_EQ(PixelAt(knob, {0, 0}), parent);
  EXPECT_EQ(PixelAt(knob, {1, 1}), parent);
  EXPECT_EQ(PixelAt(knob, {88, 88}), parent);
}

TEST(KnobFace, ANewParentColourRepaintsTheCornersAndAllThreeLayers) {
  TKnobWindow window;
  knob::TKnob& knob = *window.knob;
  knob.SetMax(19);
  knob.SetPosition(10);
  QPalette palette = window.window.palette();
  palette.setColor(window.window.backgroundRole(), QColor(0x12, 0x34, 0x56));
  window.window.setPalette(palette);
  EXPECT_EQ(PixelAt(knob, {0, 0}), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(PixelAt(knob, {88, 0}), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(PixelAt(knob, {44, 44}), Face(knob));
  EXPECT_EQ(PixelAt(knob, {44, 88}), QColor(Qt::black));
  EXPECT_EQ(PixelAt(knob, knob.PointerInner()), knob_test::Line(knob));
}

TEST(KnobFace, PlacingTheKnobOnAnotherParentTakesThatParentsColour) {
  TKnobWindow window;
  auto* panel = new QWidget(&window.window);
  QPalette palette = panel->palette();
  palette.setColor(panel->backgroundRole(), QColor(0xAB, 0xCD, 0xEF));
  panel->setPalette(palette);
  window.knob->setParent(panel);
  EXPECT_EQ(PixelAt(*window.knob, {0, 0}), QColor(0xAB, 0xCD, 0xEF));
}

TEST(KnobLineColor, ANewColourRepaintsTheWholeKnobTheFaceColourNothing) {
  TKnobWindow window;
  knob::TKnob& knob = *window.knob;
  // Paints still waiting from the showing of the window are worked off first, or the counter would
  // include them.
  QApplication::processEvents();
  TPaintCounter paints(&knob);
  const QColor original = knob.LineColor();

  // A line in the face's colour could not be seen, and the knob does not take it. Had it done so,
  // going back to the original would have been a change and caused a paint.
  knob.SetLineColor(Face(knob));
  knob.SetLineColor(original);
  QApplication::processEvents();
  EXPECT_EQ(knob.LineColor(), original);
  EXPECT_EQ(paints.count, 0);

  knob.SetLineColor(Qt::red);
  EXPECT_EQ(knob.LineColor(), QColor(Qt::red));
  QTRY_VERIFY(paints.count > 0);
  EXPECT_EQ(PixelAt(knob, knob.PointerInner()), QColor(Qt::red));
}

TEST(KnobSize, StaysSquareGrowingToTheLargerSideAndShrinkingToTheSmaller) {
  TKnobWindow window;
  knob::TKnob& knob = *window.knob;
  EXPECT_EQ(knob.Side(), 89);
  EXPECT_EQ(knob.Radius(), 44);
  const struct {
    QSize requested;
    int side, radius;
  } cases[] = {
      {{130, 89}, 130, 65}, {{60, 130}, 60, 30}, {{60, 61}, 61, 30},
      {{40, 61}, 40, 20},   {{40, 40}, 40, 20},
  };
  // Each request starts from the side the one before it left. A side longer than the current one
  // wins, otherwise the shorter one does: from 130, 60 by 130 gives 60; from 60, 60 by 61 gives
  // 61, whose radius is halved down to 30.
  for (const auto& c : cases) {
    knob.resize(c.requested);
    EXPECT_EQ(knob.size(), QSize(c.side, c.side))
        << c.requested.width() << "x" << c.requested.height();
    EXPECT_EQ(knob.Side(), c.side);
    EXPECT_EQ(knob.Radius(), c.radius);
  }
  knob.repaint();
  EXPECT_EQ(knob.Surface().size(), QSize(40, 40));
}

TEST(KnobSize, AKnobFirstShownOblongBecomesSquareOnItsLargerSide) {
  QWidget window;
  auto* knob = new knob::TKnob(&window);
  knob->setGeometry(0, 0, 100, 50);
  // Qt holds back the resize event of a hidden widget until it is shown, so the 100 by 50 reaches
  // the knob here.
  window.show();
  EXPECT_EQ(knob->size(), QSize(100, 100));
  EXPECT_EQ(knob->Radius(), 50);
}

}  // namespace
