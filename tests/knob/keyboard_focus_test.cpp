/*
 * Drives a knob with key presses and focus changes and checks its position, its notifications and
 * the colour of its ring. The fixture gives the knob the focus, and a button beside it takes the
 * focus away when a test needs that. Most keys are sent straight to the knob; the test of arrows
 * and Tab sends them to the window, so that Qt picks the receiver by focus. Tests with a throwing
 * handler collect the exception through TKnobReports.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <stdexcept>
#include <string>
#include <vector>

#include "KnobWindow.h"
#include "knob/Knob.h"

namespace {

using knob_test::TChangeLog;
using knob_test::TKnobWindow;

// A focused knob with the range 0..19 beside a button that Tab moves to.
class KnobKeys : public ::testing::Test {
 protected:
  // The button is a child of the window, which deletes it, so the window member must stay declared
  // before the button. The focus is set last, before any test installs its handlers.
  KnobKeys() : button(new QPushButton("Next", &window.window)) {
    knob().SetMax(19);
    button->move(150, 10);
    button->show();
    knob().setFocus(Qt::TabFocusReason);
  }
  knob::TKnob& knob() { return *window.knob; }

  TKnobWindow window;
  QPushButton* button;
};

TEST_F(KnobKeys, EachKeyAssignsItsPositionThroughTheClampAndNotifiesOnce) {
  // The page keys move by 10 and the result is clamped: 13 becomes 23 and then 19, and 3 becomes
  // -7 and then 0. End at 19 or Down at 0 changes nothing, yet still notifies once.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int from, to;
  } cases[] = {
      {Qt::Key_PageUp, {}, 3, 13},
      {Qt::Key_PageUp, {}, 13, 19},
      {Qt::Key_PageDown, {}, 13, 3},
      {Qt::Key_PageDown, {}, 3, 0},
      {Qt::Key_End, {}, 4, 19},
      {Qt::Key_End, {}, 19, 19},
      {Qt::Key_Home, {}, 4, 0},
      {Qt::Key_Home, {}, 0, 0},
      {Qt::Key_Left, {}, 5, 4},
      {Qt::Key_Down, {}, 5, 4},
      {Qt::Key_Down, {}, 0, 0},
      {Qt::Key_Up, {}, 5, 6},
      {Qt::Key_Right, {}, 5, 6},
      {Qt::Key_Up, {}, 19, 19},
      {Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier, 5, 6},
  };
  for (const auto& c : cases) {
    // The start position is set before the log exists, so only the key's own notification is
    // recorded. The log's destructor removes its handler again before the next case.
    knob().SetPosition(c.from);
    TChangeLog log(knob());
    QTest::keyClick(&knob(), c.key, c.modifiers);
    EXPECT_EQ(log.positions, std::vector<int>{c.to}) << "key " << c.key << " from " << c.from;
  }
}

TEST_F(KnobKeys, OtherKeysDoNothing) {
  knob().SetPosition(5);
  TChangeLog log(knob());
  for (Qt::Key key : {Qt::Key_A, Qt::Key_Space, Qt::Key_Return, Qt::Key_Plus}) {
    QTest::keyClick(&knob(), key);
  }
  EXPECT_EQ(log.Count(), 0u);
  EXPECT_EQ(knob().Position(), 5);
}

TEST_F(KnobKeys, TheKeyHandlerRunsFirstAndMayChangeOrSwallowTheKey) {
  knob().SetPosition(5);
  TChangeLog log(knob());
  int seenPosition = -1;
  // The key arrives by reference, and what the handler leaves in it decides the action. Up turned
  // into End jumps from 5 to 19; Down turned into 0 does nothing, so the log ends with a single
  // entry. The position seen is still 5, as the handler runs before the move.
  knob().OnKeyDown = [&](QObject* sender, int& key, Qt::KeyboardModifiers) {
    EXPECT_EQ(sender, &knob());
    seenPosition = knob().Position();
    if (key == Qt::Key_Up) key = Qt::Key_End;
    if (key == Qt::Key_Down) key = 0;
  };
  QTest::keyClick(&knob(), Qt::Key_Up);
  EXPECT_EQ(seenPosition, 5);
  EXPECT_EQ(knob().Position(), 19);
  QTest::keyClick(&knob(), Qt::Key_Down);
  EXPECT_EQ(knob().Position(), 19);
  EXPECT_EQ(log.Count(), 1u);
}

TEST_F(KnobKeys, KeyPressAndKeyUpFollowKeyDown) {
  std::vector<std::string> events;
  knob().OnKeyDown = [&](QObject*, int&, Qt::KeyboardModifiers) { events.push_back("down"); };
  knob().OnKeyPress = [&](QObject*, QChar key) {
    events.push_back(std::string("press ") + key.toLatin1());
  };
  knob().OnKeyUp = [&](QObject*, int& key, Qt::KeyboardModifiers) {
    events.push_back(key == Qt::Key_A ? "up A" : "up");
  };
  // Without Shift the key types a lower-case letter, so OnKeyPress gets the character a while
  // OnKeyUp gets the key code Key_A.
  QTest::keyClick(&knob(), Qt::Key_A, Qt::NoModifier);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "press a", "up A"}));
}

TEST_F(KnobKeys, ArrowsTurnTheFocusedKnobAndTabMovesTheFocusOn) {
  ASSERT_TRUE(knob().hasFocus());
  knob().SetPosition(5);
  // From 5 the position runs 4, 5, 6, 5, 6. Had an arrow moved the focus to the button, the
  // following keys would go there and miss the knob.
  for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up}) {
    QTest::keyClick(window.window.windowHandle(), key);  // as the window system delivers it
    EXPECT_TRUE(knob().hasFocus()) << key;
  }
  EXPECT_EQ(knob().Position(), 6);
  QTest::keyClick(window.window.windowHandle(), Qt::Key_Tab);
  EXPECT_TRUE(button->hasFocus());
}

TEST_F(KnobKeys, AFailingChangeHandlerIsReportedAndTheKeyStaysApplied) {
  TKnobReports reporter;
  knob().SetPosition(5);
  // The position is assigned before the handler is called, so the throw leaves it at 6. The
  // exception must end in the report handler, since Qt does not support exceptions passing through
  // its event dispatch.
  knob().OnChange = [](QObject*) { throw std::runtime_error("Unable to write to com port: 5"); };
  QTest::keyClick(&knob(), Qt::Key_Up);
  EXPECT_EQ(knob().Position(), 6);
  EXPECT_EQ(reporter.Texts(), std::vector<std::string>{"Unable to write to com port: 5"});
}

TEST_F(KnobKeys, FocusShowsOnTheRingAndEnterAndExitFollow) {
  std::vector<std::string> events;
  // The knob already has the focus from the fixture, so the first event recorded is the exit.
  knob().OnEnter = [&](QObject*) { events.push_back("enter"); };
  knob().OnExit = [&](QObject*) { events.push_back("exit"); };
  const QPoint top(44, 0);  // on the upper-left half of the ring
  EXPECT_EQ(knob_test::PixelAt(knob(), top), QColor(Qt::black));
  // The ring's upper-left half is black with the focus and has the shadow colour without it, which
  // makes this one pixel enough to tell the two states apart.
  button->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(knob_test::PixelAt(knob(), top), knob_test::Shadow(knob()));
  knob().setFocus(Qt::TabFocusReason);
  EXPECT_EQ(knob_test::PixelAt(knob(), top), QColor(Qt::black));
  EXPECT_EQ(events, (std::vector<std::string>{"exit", "enter"}));
}

TEST_F(KnobKeys, ASpringLoadedKnobReturnsToZeroWhenItLosesTheFocus) {
  // With a minimum of 5 the return to zero is clamped, so the knob comes to rest at 5 and notifies
  // with that value.
  knob().SetMin(5);
  knob().SetSpringLoaded(true);
  knob().SetPosition(12);
  TChangeLog log(knob());
  button->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(log.positions, std::vector<int>{5});
  knob().SetSpringLoaded(false);
  knob().setFocus(Qt::TabFocusReason);
  knob().SetPosition(12);
  // Forgets everything logged so far, so the zero count below speaks only of the focus loss.
  log.Clear();
  button->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(log.Count(), 0u);
  EXPECT_EQ(knob().Position(), 12);
}

TEST_F(KnobKeys, AFailingChangeOnFocusLossIsReported) {
  TKnobReports reporter;
  knob().SetSpringLoaded(true);
  knob().SetPosition(12);
  knob().OnChange = [](QObject*) { throw std::runtime_error("gone"); };
  // The spring return throws in the middle of the focus change. The knob must still reach 0, and
  // the button must still get the focus.
  button->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(knob().Position(), 0);
  EXPECT_EQ(reporter.Texts(), std::vector<std::string>{"gone"});
  EXPECT_TRUE(button->hasFocus());
}

}  // namespace
