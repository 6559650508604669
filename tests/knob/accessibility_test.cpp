/*
 * Reads a knob through Qt's accessibility interface, as a screen reader does, and sets its value
 * that way too. The first test compares role, name, value and range with what the knob's setters
 * were given. The second sends values in through the interface and watches the result in the
 * position, the change log and the exception reports.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <stdexcept>
#include <string>
#include <vector>

#include "KnobWindow.h"
#include "knob/Knob.h"

namespace {

using knob_test::TChangeLog;

TEST(KnobAccessibility, IsADialWithTheCaptionAsNameAndThePositionAsValue) {
  knob::TKnob knob;
  knob.SetMax(19);
  knob.SetPosition(7);
  knob.SetCaption("Knob1");
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&knob);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Dial);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Knob1");
  EXPECT_EQ(accessible->text(QAccessible::Value), "7");
  QAccessibleValueInterface* value = accessible->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toInt(), 7);
  EXPECT_EQ(value->minimumValue().toInt(), 0);
  EXPECT_EQ(value->maximumValue().toInt(), 19);
  EXPECT_EQ(value->minimumStepSize().toInt(), 1);
  knob.SetMin(30);  // reversed: the value still runs from the smaller end to the larger
  EXPECT_EQ(value->minimumValue().toInt(), 19);
  EXPECT_EQ(value->maximumValue().toInt(), 30);
  // A name set on the widget itself takes precedence over the caption, which stays Knob1.
  knob.setAccessibleName("Channel dial");
  EXPECT_EQ(accessible->text(QAccessible::Name), "Channel dial");
}

TEST(KnobAccessibility, AValueSetByAssistiveTechnologyIsClampedNotifiedAndGuarded) {
  knob::TKnob knob;
  knob.SetMax(19);
  QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(&knob)->valueInterface();
  ASSERT_NE(value, nullptr);
  TChangeLog log(knob);
  value->setCurrentValue(12);
  // 40 lies above the maximum, so the handler already sees the clamped 19.
  value->setCurrentValue(40);
  EXPECT_EQ(log.positions, (std::vector<int>{12, 19}));

  TKnobReports reporter;
  // This replaces the log's handler. The position is assigned before the handler runs, so the
  // throw leaves 3 in place, and the exception reaches the report handler, not the caller.
  knob.OnChange = [](QObject*) { throw std::runtime_error("no port"); };
  value->setCurrentValue(3);
  EXPECT_EQ(knob.Position(), 3);
  EXPECT_EQ(reporter.Texts(), std::vector<std::string>{"no port"});
}

}  // namespace
