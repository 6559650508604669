/*
 * Pins down the arithmetic between range, position and angle, and the order within an assignment:
 * clamp and store, bring the angle, the pointer and the label up to date, and only then call
 * OnChange. The 300 degrees are shared out over Max - Min as a factor; the angle is 240 minus the
 * rounded product of steps and factor, and the way back divides by that same stored factor. Where
 * Min lies above Max the factor is negative and the same formulas still hold.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <stdexcept>
#include <vector>

#include "KnobWindow.h"
#include "knob/Knob.h"

namespace {

using knob::TKnob;
using knob_test::TChangeLog;

TEST(KnobConstruction, StoresTheDefaultsWithoutDrawingOrNotifying) {
  int changes = 0;
  TKnob knob;
  knob.OnChange = [&](QObject*) { ++changes; };
  EXPECT_EQ(knob.Min(), 0);
  EXPECT_EQ(knob.Max(), 127);
  EXPECT_EQ(knob.Position(), 0);
  EXPECT_EQ(knob.PageSize(), 10);
  EXPECT_FALSE(knob.SpringLoaded());
  EXPECT_EQ(knob.LineColor(), knob.palette().color(QPalette::Active, QPalette::Highlight));
  EXPECT_EQ(knob.PositionLabel(), nullptr);
  EXPECT_TRUE(knob.focusPolicy() & Qt::TabFocus);
  EXPECT_EQ(knob.size(), QSize(40, 40));
  EXPECT_EQ(knob.Radius(), 20);
  EXPECT_EQ(knob.Side(), 0);
  // The factor and the angle are still unset here; polishing the widget or assigning an end of the
  // range computes them.
  EXPECT_EQ(knob.AngleFactor(), 0.0f);
  EXPECT_EQ(knob.Angle(), 0);
  EXPECT_TRUE(knob.Surface().isNull());
  EXPECT_EQ(changes, 0);
}

TEST(KnobConstruction, PublishesItsSettingsAsQtProperties) {
  TKnob knob;
  QLabel label;
  // For a name the class does not declare, or a value it cannot convert, setProperty returns
  // false, so these checks also prove that the properties exist.
  EXPECT_TRUE(knob.setProperty("Max", 19));
  EXPECT_TRUE(knob.setProperty("Position", 7));
  EXPECT_TRUE(knob.setProperty("Caption", QString("Knob1")));
  EXPECT_TRUE(knob.setProperty("PageSize", QVariant::fromValue<quint16>(3)));
  EXPECT_TRUE(knob.setProperty("LineColor", QColor(Qt::red)));
  EXPECT_TRUE(knob.setProperty("PositionLabel", QVariant::fromValue(&label)));
  EXPECT_EQ(knob.Max(), 19);
  EXPECT_EQ(knob.property("Position").toInt(), 7);
  EXPECT_EQ(knob.property("Min").toInt(), 0);
  EXPECT_EQ(knob.PageSize(), 3);
  EXPECT_EQ(knob.LineColor(), QColor(Qt::red));
  EXPECT_FALSE(knob.property("SpringLoaded").toBool());
  // The label was assigned after the position and the caption, so assigning it writes the text at
  // once.
  EXPECT_EQ(label.text(), "7 Knob1");
  EXPECT_TRUE(knob.setProperty("SpringLoaded", true));
  EXPECT_EQ(knob.Position(), 0);
}

TEST(KnobConstruction, PolishingComputesTheAngleOfTheUnassignedRange) {
  TKnob knob;
  knob.ensurePolished();
  EXPECT_EQ(knob.AngleFactor(), 2.3622047901153564f);
  EXPECT_EQ(knob.Angle(), 240);
}

// The comparison is exact, down to the last bit of the float: 300 / 9 is stored as 33.333332, just
// below the true value, which later decides a rounding. Equal ends give 0 in place of a division
// by zero.
TEST(KnobAngleFactor, IsTheExtendedQuotientStoredAsA32BitFloat) {
  const struct {
    int min, max;
    float factor;
  } cases[] = {
      {0, 19, 15.789473533630371f},
      {0, 9, 33.33333206176758f},
      {0, 127, 2.3622047901153564f},
      {0, 120, 2.5f},
      {10, 0, -30.0f},
      {4, 4, 0.0f},
  };
  for (const auto& c : cases) {
    TKnob knob;
    knob.SetMax(c.max);
    knob.SetMin(c.min);
    EXPECT_EQ(knob.AngleFactor(), c.factor) << c.min << ".." << c.max;
  }
}

// Position 1 of 0..19 turns 15.79 degrees, rounded to 16, from 240 to 224. Each product is rounded
// by itself, so neighbours lie 15 or 16 degrees apart and no error builds up.
TEST(KnobAngle, PositionsOfTheDialRangesHaveTheseAngles) {
  const struct {
    int max;
    std::vector<int> angles;
  } cases[] = {
      {19, {240, 224, 208, 193, 177, 161, 145, 129, 114, 98,
            82,  66,  51,  35,  19,  3,   -13, -28, -44, -60}},
      {9, {240, 207, 173, 140, 107, 73, 40, 7, -27, -60}},
  };
  for (const auto& c : cases) {
    TKnob knob;
    knob.SetMax(c.max);
    for (int position = 0; position <= c.max; ++position) {
      knob.SetPosition(position);
      EXPECT_EQ(knob.Angle(), c.angles[position]) << "max " << c.max << " position " << position;
    }
  }
}

TEST(KnobAngle, ProductsRoundTiesToEven) {
  TKnob knob;
  knob.SetMax(120);  // exactly 2.5 degrees per step
  // The product 2.5 goes down to 2, 7.5 up to 8, 12.5 down to 12 and 17.5 up to 18; rounding
  // halves up would make the first angle 237.
  const struct {
    int position, angle;
  } cases[] = {{1, 238}, {3, 232}, {5, 228}, {7, 222}, {120, -60}};
  for (const auto& c : cases) {
    knob.SetPosition(c.position);
    EXPECT_EQ(knob.Angle(), c.angle) << c.position;
  }
}

TEST(KnobAngleToPosition, UsesTheStoredFactorAndRoundsTiesToEven) {
  const struct {
    int min, max, angle, position;
  } cases[] = {
      {0, 19, -60, 19},
      {0, 19, 240, 0},
      {0, 19, 90, 10},
      {0, 19, 180, 4},
      {0, 19, 0, 15},
      {0, 19, 135, 7},
      {0, 19, 45, 12},
      {0, 19, 225, 1},
      {0, 19, -45, 18},
      // 150 / 33.33333206... lies just above 4.5; a factor kept wider would give 4.
      {0, 9, 90, 5},
      // exactly 2 degrees per step: 0.5 goes to 0, 1.5 and 2.5 to 2
      {0, 150, 239, 0},
      {0, 150, 237, 2},
      {0, 150, 235, 2},
      {10, 0, -60, 0},
      {10, 0, 240, 10},
      {5, 5, 90, 5},
  };
  // The position is Min plus the rounded (240 - angle) / factor. For 10..0 at -60 that is 10 + 300
  // / -30 = 0. With equal ends the factor is 0 and Min comes back.
  for (const auto& c : cases) {
    TKnob knob;
    knob.SetMax(c.max);
    knob.SetMin(c.min);
    EXPECT_EQ(knob.AngleToPosition(c.angle), c.position)
        << c.min << ".." << c.max << " at " << c.angle;
  }
}

// With at most 300 steps each is at least one degree wide, so no two positions share an angle, and
// rounding the angle cannot move it over to a neighbour.
TEST(KnobAngleToPosition, GivesBackEveryPositionOfARangeOfAtMost300Steps) {
  const struct {
    int min, max;
  } ranges[] = {{0, 19}, {0, 9}, {0, 127}, {0, 300}, {-150, 150}, {7, 8}, {10, 0}, {300, 0}};
  for (const auto& r : ranges) {
    TKnob knob;
    knob.SetMax(r.max);
    knob.SetMin(r.min);
    const int step = r.min <= r.max ? 1 : -1;
    for (int position = r.min; position != r.max + step; position += step) {
      knob.SetPosition(position);
      ASSERT_EQ(knob.AngleToPosition(knob.Angle()), position) << r.min << ".." << r.max;
    }
  }
}

// In the reversed range 10..0, 11 lies above Min and goes to Max, which is 0, while -1 lies below
// Max and goes to Min, which is 10. With equal ends both directions lead to that one value, at 240
// degrees.
TEST(KnobClamping, NormalRangesClampToTheNearerEndReversedOnesToTheOpposite) {
  const struct {
    int min, max, assigned, position, angle;
  } cases[] = {
      {0, 19, 25, 19, -60}, {0, 19, -3, 0, 240}, {0, 19, 19, 19, -60}, {10, 0, 0, 0, -60},
      {10, 0, 10, 10, 240}, {10, 0, 11, 0, -60}, {10, 0, -1, 10, 240}, {10, 0, 5, 5, 90},
      {6, 6, -100, 6, 240}, {6, 6, 100, 6, 240},
  };
  for (const auto& c : cases) {
    TKnob knob;
    knob.SetMax(c.max);
    knob.SetMin(c.min);
    knob.SetPosition(c.assigned);
    EXPECT_EQ(knob.Position(), c.position) << c.min << ".." << c.max << " := " << c.assigned;
    EXPECT_EQ(knob.Angle(), c.angle) << c.min << ".." << c.max << " := " << c.assigned;
  }
}

TEST(KnobClamping, ChangingTheRangeClampsThePosition) {
  TKnob knob;
  knob.SetPosition(100);
  knob.SetMax(19);
  EXPECT_EQ(knob.Position(), 19);
  knob.SetMin(19);
  EXPECT_EQ(knob.AngleFactor(), 0.0f);
  EXPECT_EQ(knob.Angle(), 240);
  knob.SetMin(25);  // reversed: 19 is not above Min and not below Max, so it stays
  EXPECT_EQ(knob.AngleFactor(), -50.0f);
  EXPECT_EQ(knob.Position(), 19);
}

TEST(KnobOnChange, EveryAssignmentNotifiesOnceEvenWithoutChange) {
  TKnob knob;
  TChangeLog log(knob);
  knob.SetMax(19);
  knob.SetMax(19);
  knob.SetMin(0);
  knob.SetPosition(0);
  knob.SetPosition(25);
  knob.SetPosition(19);
  // Assigning an end of the range notifies too, hence three zeros before the first SetPosition;
  // the assigned 25 is logged clamped, as 19.
  EXPECT_EQ(log.positions, (std::vector<int>{0, 0, 0, 0, 19, 19}));
  EXPECT_EQ(log.senders, std::vector<QObject*>(6, &knob));
  knob.SetPageSize(5);
  knob.SetSpringLoaded(false);
  EXPECT_EQ(log.Count(), 6u);
}

TEST(KnobOnChange, SeesTheNewStateAlreadyShown) {
  knob_test::TKnobWindow window;
  TKnob& knob = *window.knob;
  QLabel label(&window.window);
  knob.SetMax(19);
  knob.SetCaption("Knob1");
  knob.SetPositionLabel(&label);
  int calls = 0;
  // The handler is set after the preparations, which would otherwise call it as well with other
  // values.
  knob.OnChange = [&](QObject*) {
    ++calls;
    EXPECT_EQ(knob.Angle(), 82);
    EXPECT_EQ(knob.PointerInner(), QPoint(49, 11));
    EXPECT_EQ(knob_test::PixelAt(knob, knob.PointerInner()), knob_test::Line(knob));
    EXPECT_EQ(label.text(), "10 Knob1");
  };
  knob.SetPosition(10);
  EXPECT_EQ(calls, 1);
}

TEST(KnobOnChange, AnExceptionTravelsToTheCodeThatAssigned) {
  TKnob knob;
  knob.SetMax(19);
  knob.OnChange = [](QObject*) { throw std::runtime_error("write failed"); };
  // Called directly, a setter lets the exception through, while the widget's mouse and wheel
  // events report it. The clamped position is stored by then.
  EXPECT_THROW(knob.SetPosition(30), std::runtime_error);
  EXPECT_EQ(knob.Position(), 19);
  EXPECT_THROW(knob.SetSpringLoaded(true), std::runtime_error);
  EXPECT_EQ(knob.Position(), 0);
}

TEST(KnobSpringLoaded, WritingTrueAssignsZeroEachTimeClampedIntoTheRange) {
  // The 0 is clamped like other values: 5..20 takes it to 5, -20..-5 to -5, and in the reversed
  // 20..5 it lies below Max and goes to Min, 20. Writing false assigns nothing.
  const struct {
    int min, max, expected;
  } cases[] = {{0, 19, 0}, {5, 20, 5}, {-20, -5, -5}, {20, 5, 20}};
  for (const auto& c : cases) {
    TKnob knob;
    knob.SetMax(c.max);
    knob.SetMin(c.min);
    knob.SetPosition(12);
    TChangeLog log(knob);
    knob.SetSpringLoaded(true);
    knob.SetSpringLoaded(true);
    EXPECT_TRUE(knob.SpringLoaded());
    EXPECT_EQ(log.positions, (std::vector<int>{c.expected, c.expected})) << c.min << ".." << c.max;
    knob.SetSpringLoaded(false);
    EXPECT_FALSE(knob.SpringLoaded());
    EXPECT_EQ(log.Count(), 2u);
  }
}

}  // namespace
