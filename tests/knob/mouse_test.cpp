/*
 * Drives a knob widget with synthetic mouse, focus and wheel events and checks the stored
 * position, the label text and the order of the notifications. A move records the angle under the
 * mouse and shows its value in the label; a left press inside the disc then assigns the position
 * of that recorded angle and starts a turn, in which further moves assign too. That is why the
 * tests send a move before a press whose position matters.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>
#include <stdexcept>
#include <string>
#include <vector>

#include "KnobWindow.h"
#include "knob/Knob.h"

namespace {

using knob_test::MoveMouse;
using knob_test::PressMouse;
using knob_test::ReleaseMouse;
using knob_test::SendMouse;
using knob_test::TChangeLog;
using knob_test::TKnobWindow;

// An 89 by 89 knob (centre 44, 44) with the range 0..19 and a position label, and a button
// that can take the focus.
class KnobMouse : public ::testing::Test {
 protected:
  // The window is the first member, so it exists before the label and the button are built as its
  // children; Qt deletes both with it. The button takes the focus last, so each test starts with a
  // knob that does not have it.
  KnobMouse()
      : label(new QLabel(&window.window)), button(new QPushButton("other", &window.window)) {
    knob().SetMax(19);
    knob().SetCaption("Knob1");
    knob().SetPositionLabel(label);
    button->move(150, 10);
    button->show();
    button->setFocus(Qt::TabFocusReason);
  }
  knob::TKnob& knob() { return *window.knob; }

  TKnobWindow window;
  QLabel* label;
  QPushButton* button;
};

// Where the mouse is, the angle it makes around the centre and the position of that angle.
struct TMousePoint {
  QPoint at;
  int angle, position;
};
// The dial spans 300 degrees, from 240 at the lower left down to -60 at the lower right, so one
// step of 0..19 is about 15.79 degrees: (0, 44) gives 180, and (240 - 180) / 15.79 = 3.8 rounds to
// 4. Points in the gap below go to the nearer end, straight down counts as 240 and the centre
// itself as 90.
const TMousePoint kMousePoints[] = {
    {{44, 0}, 90, 10},   {{44, 44}, 90, 10}, {{44, 88}, 240, 0},  {{0, 44}, 180, 4},
    {{88, 44}, 0, 15},   {{0, 0}, 135, 7},   {{88, 0}, 45, 12},   {{0, 88}, 225, 1},
    {{88, 88}, -45, 18}, {{40, 88}, 240, 0}, {{48, 88}, -60, 19}, {{43, 60}, 240, 0},
    {{45, 60}, -60, 19}, {{20, 44}, 180, 4}, {{200, 44}, 0, 15},
};

TEST_F(KnobMouse, MovingOverTheKnobShowsTheValueUnderTheMouseButTurnsNothing) {
  knob().SetPosition(3);
  TChangeLog log(knob());
  for (const auto& p : kMousePoints) {
    MoveMouse(&knob(), p.at);
    EXPECT_EQ(knob().MouseAngle(), p.angle) << p.at.x() << "," << p.at.y();
    EXPECT_EQ(label->text(), QString("%1 Knob1").arg(p.position)) << p.at.x() << "," << p.at.y();
  }
  EXPECT_EQ(knob().Position(), 3);
  EXPECT_EQ(log.Count(), 0u);
  // Leaving ends the preview: the label goes back from the last value under the mouse, 15, to the
  // stored 3.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&knob(), &leave);
  EXPECT_EQ(label->text(), "3 Knob1");
}

TEST_F(KnobMouse, APressInsideTheDiscFocusesStartsATurnAndTakesTheLastMouseAngle) {
  knob().SetPosition(7);
  MoveMouse(&knob(), {0, 0});  // 135 degrees: position 7
  TChangeLog log(knob());
  // The press itself lies at about 158 degrees, which would be position 5; the 7 expected below
  // comes from the move before it.
  PressMouse(&knob(), {10, 30});
  EXPECT_TRUE(knob().hasFocus());
  EXPECT_TRUE(knob().Dragging());
  EXPECT_EQ(log.positions, std::vector<int>{7});  // notified although nothing changed
  ReleaseMouse(&knob(), {10, 30});
  EXPECT_FALSE(knob().Dragging());
  EXPECT_EQ(log.Count(), 1u);
}

TEST_F(KnobMouse, DraggingTurnsTheKnobAlsoOutsideItAndTheReleaseKeepsThePosition) {
  TChangeLog log(knob());
  MoveMouse(&knob(), {0, 44});
  PressMouse(&knob(), {0, 44});
  for (QPoint at : {QPoint(44, 0), QPoint(44, 1), QPoint(200, 44), QPoint(300, 300)}) {
    MoveMouse(&knob(), at, Qt::LeftButton);
  }
  ReleaseMouse(&knob(), {300, 300});
  // The move to (44, 1) stays on position 10; beyond the knob the angle still counts.
  EXPECT_EQ(log.positions, (std::vector<int>{4, 10, 15, 18}));
  EXPECT_EQ(knob().Position(), 18);
  EXPECT_EQ(knob().PointerInner(), QPoint(68, 67));
}

TEST_F(KnobMouse, APressInACornerOutsideTheDiscOnlyReachesOnMouseDown) {
  TChangeLog log(knob());
  std::vector<QPoint> downs;
  knob().OnMouseDown = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    downs.push_back({x, y});
  };
  // All four points lie farther from the centre than the radius of 44; the nearest, (3, 85), is 41
  // units off both ways, about 58.
  for (QPoint corner : {QPoint(0, 0), QPoint(88, 0), QPoint(3, 85), QPoint(86, 86)}) {
    MoveMouse(&knob(), corner);
    PressMouse(&knob(), corner);
    ReleaseMouse(&knob(), corner);
  }
  EXPECT_FALSE(knob().hasFocus());
  EXPECT_FALSE(knob().Dragging());
  EXPECT_EQ(log.Count(), 0u);
  EXPECT_EQ(downs, (std::vector<QPoint>{{0, 0}, {88, 0}, {3, 85}, {86, 86}}));
}

TEST_F(KnobMouse, OtherButtonsDoNothingButTheirEvents) {
  TChangeLog log(knob());
  std::vector<std::string> events;
  knob().OnMouseDown = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    events.push_back("down");
  };
  knob().OnMouseUp = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    events.push_back("up");
  };
  knob().OnClick = [&](QObject*) { events.push_back("click"); };
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    PressMouse(&knob(), {44, 44}, button);
    ReleaseMouse(&knob(), {44, 44}, button);
  }
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "down", "up"}));
  EXPECT_FALSE(knob().hasFocus());
  EXPECT_EQ(log.Count(), 0u);
}

TEST_F(KnobMouse, OnClickSeesTheTurnBeforeTheSpringLoadedReleaseAndOnMouseUpAfter) {
  // Raising Min to 5 leaves 14 steps of about 21.43 degrees, so 90 degrees is 150 / 21.43 = 7
  // steps above 5. The spring assigns 0, which the range clamps to 5.
  knob().SetMin(5);
  knob().SetSpringLoaded(true);
  std::vector<std::string> events;
  knob().OnClick = [&](QObject*) {
    events.push_back("click " + std::to_string(knob().Position()));
  };
  knob().OnMouseUp = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    events.push_back("up " + std::to_string(knob().Position()));
  };
  TChangeLog log(knob());
  MoveMouse(&knob(), {44, 0});  // 90 degrees: position 12 of 5..19
  PressMouse(&knob(), {44, 0});
  ReleaseMouse(&knob(), {44, 0});
  EXPECT_EQ(events, (std::vector<std::string>{"click 12", "up 5"}));
  EXPECT_EQ(log.positions, (std::vector<int>{12, 5}));

  // Released where the knob already stands, it still notifies; released off the knob, no click.
  MoveMouse(&knob(), {44, 88});
  PressMouse(&knob(), {44, 88});
  ReleaseMouse(&knob(), {44, 120});
  EXPECT_EQ(log.positions, (std::vector<int>{12, 5, 5, 5}));
  EXPECT_EQ(events.back(), "up 5");
  EXPECT_EQ(events.size(), 3u);
}

TEST_F(KnobMouse, ADoubleClickIsOneMorePressButItsReleaseIsNoClick) {
  int clicks = 0;
  knob().OnClick = [&](QObject*) { ++clicks; };
  TChangeLog log(knob());
  MoveMouse(&knob(), {88, 44});
  PressMouse(&knob(), {88, 44});
  ReleaseMouse(&knob(), {88, 44});
  // Qt sends the second press of a double click as this event in place of a plain press, so the
  // knob has to take it as a press as well; that gives the second 15 in the log.
  SendMouse(&knob(), QEvent::MouseButtonDblClick, {88, 44}, Qt::LeftButton, Qt::LeftButton);
  ReleaseMouse(&knob(), {88, 44});
  EXPECT_EQ(log.positions, (std::vector<int>{15, 15}));
  EXPECT_EQ(clicks, 1);
}

TEST_F(KnobMouse, LosingTheFocusEndsTheTurn) {
  MoveMouse(&knob(), {44, 0});
  PressMouse(&knob(), {44, 0});
  // The focus moves while the mouse button is still down, so the next move carries a held button
  // but no turn, and must not assign.
  button->setFocus(Qt::TabFocusReason);
  EXPECT_FALSE(knob().Dragging());
  TChangeLog log(knob());
  MoveMouse(&knob(), {88, 44}, Qt::LeftButton);
  ReleaseMouse(&knob(), {88, 44});
  EXPECT_EQ(log.Count(), 0u);
  EXPECT_EQ(knob().Position(), 10);
}

// The position is stored before OnChange runs and so survives the exception. The press is cut
// short before OnMouseDown, yet the turn has begun, so the next move assigns and reports a second
// time.
TEST_F(KnobMouse, AFailingChangeHandlerIsReportedAndTheEventEndsThere) {
  TKnobReports reporter;
  knob().OnChange = [](QObject*) { throw std::runtime_error("Unable to write to com port: 5"); };
  int downs = 0;
  knob().OnMouseDown = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++downs; };
  MoveMouse(&knob(), {44, 0});
  PressMouse(&knob(), {44, 0});
  EXPECT_EQ(knob().Position(), 10);
  EXPECT_TRUE(knob().Dragging());
  EXPECT_EQ(downs, 0);
  MoveMouse(&knob(), {88, 44}, Qt::LeftButton);
  EXPECT_EQ(knob().Position(), 15);
  EXPECT_EQ(reporter.Texts(), std::vector<std::string>(2, "Unable to write to com port: 5"));
}

// A wheel event at the knob's centre as the window system delivers it: a notch is 120.
void Wheel(knob::TKnob& knob, QPoint angleDelta, bool inverted = false) {
  const QPointF at(44, 44);
  QWheelEvent event(at, knob.mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, inverted);
  QApplication::sendEvent(&knob, &event);
  // Qt passes an ignored wheel event on to the parent widget, so the knob has to accept it even at
  // an end of its range.
  EXPECT_TRUE(event.isAccepted());
}

// Turns add up and each full 120 is taken out as a step of its own: 180 gives one step and leaves
// 60, which the next 60 completes. A change of direction clears the rest, so 90, -60, -60 comes to
// -120 and one step down, where a plain sum of -30 would give none. A notch at an end still
// notifies.
TEST_F(KnobMouse, EachWheelNotchIsOneStepAsAnArrowKeyAndFractionsAddUp) {
  const struct {
    const char* name;
    int from;
    std::vector<QPoint> turns;
    std::vector<int> positions;
    bool inverted = false;
  } cases[] = {
      // Each case turns whole notches in all, so that nothing is left over for the next.
      {"notch forwards", 5, {{0, 120}}, {6}},
      {"notch backwards", 5, {{0, -120}}, {4}},
      {"two notches at once", 5, {{0, 240}}, {6, 7}},
      {"at the top end", 19, {{0, 120}}, {19}},
      {"at the bottom end", 0, {{0, -120}}, {0}},
      {"thirds of a notch", 5, {{0, 40}, {0, 40}, {0, 40}}, {6}},
      {"a notch and a half, then a half", 5, {{0, 180}, {0, 60}}, {6, 7}},
      {"turning back drops the other way's part", 5, {{0, 90}, {0, -60}, {0, -60}}, {4}},
      {"horizontal wheel", 5, {{120, 0}}, {6}},
      {"natural scrolling", 5, {{0, -120}}, {6}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    knob().SetPosition(c.from);
    TChangeLog log(knob());
    for (QPoint turn : c.turns) Wheel(knob(), turn, c.inverted);
    EXPECT_EQ(log.positions, c.positions);
    EXPECT_EQ(label->text(), QString::number(c.positions.back()) + " Knob1");
  }
}

TEST_F(KnobMouse, AFailingChangeHandlerOnAWheelNotchIsReported) {
  TKnobReports reporter;
  knob().SetPosition(5);
  knob().OnChange = [](QObject*) { throw std::runtime_error("Unable to write to com port: 5"); };
  Wheel(knob(), {0, 120});
  EXPECT_EQ(knob().Position(), 6);
  EXPECT_EQ(reporter.Texts(), std::vector<std::string>{"Unable to write to com port: 5"});
}

}  // namespace
