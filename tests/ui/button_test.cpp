/*
 * Checks how a button fits its caption into its width, when it offers the full text as a tooltip,
 * and what it tells assistive technology. The tests start from the fixture's narrow button in a
 * shown window and compare captions using the font the system really provides. HoverTip delivers
 * the tooltip event itself, so no pointer has to move. Qt has one tooltip for the whole program,
 * which is why the fixture hides it before each hover and after each test.
 */
#include "ui/Button.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

namespace {

// A second-bank button as designed: 143 by 25 in an 11-pixel bold face.
class ButtonTest : public ::testing::Test {
 protected:
  ButtonTest() : button("", &window) {
    QFont font = button.font();
    font.setPixelSize(11);
    font.setBold(true);
    window.setFont(font);
    button.setGeometry(0, 0, 143, 25);
    window.show();
  }
  ~ButtonTest() override { QToolTip::hideText(); }

  // The tooltip that hovering over the button brings up; empty when none comes.
  QString HoverTip() {
    QToolTip::hideText();
    const QPoint at(10, 10);
    QHelpEvent hover(QEvent::ToolTip, at, button.mapToGlobal(at));
    // sendEvent returns after the button has handled the event, so the tip can be read at once.
    QApplication::sendEvent(&button, &hover);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }

  // Declared before button, whose parent it is: members end in reverse order, so the button is
  // gone before the window deletes its remaining children.
  QWidget window;
  ui::TButton button;
};

TEST_F(ButtonTest, ACaptionThatFitsIsDrawnAsItIsWithoutATooltip) {
  for (const char* caption : {"M0 - 137,15 MHz", "   M1 - 137,9125 MHz", "<<"}) {
    SCOPED_TRACE(caption);
    button.setText(caption);
    // Just the room the style asks for the caption: whether the design's width is enough
    // depends on the face the system has.
    button.resize(button.sizeHint().width(), 25);
    // A caption that fits keeps its leading blanks, unlike a shortened one.
    EXPECT_EQ(button.ShownCaption(), caption);
    EXPECT_EQ(HoverTip(), "");
  }
}

TEST_F(ButtonTest, ALongCaptionKeepsItsBeginningAndShowsItselfWholeInTheTooltip) {
  const QString caption = "   M0 - 137,5 Meteor weather satellite downlink MHz";
  button.setText(caption);
  const QString shown = button.ShownCaption();
  // Shortening drops the three leading blanks, so the visible text starts at "M0".
  EXPECT_TRUE(shown.startsWith("M0 - 137,")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  // The width is measured with the ellipsis included.
  EXPECT_LE(QFontMetrics(button.font()).horizontalAdvance(shown), button.width());
  EXPECT_EQ(button.text(), caption) << "the caption itself stays whole";
  EXPECT_EQ(HoverTip(), caption.trimmed());

  button.setToolTip("own tip");
  EXPECT_EQ(HoverTip(), "own tip") << "a tooltip given to the button wins";
}

TEST_F(ButtonTest, AWiderButtonShowsMoreOfTheCaptionUntilItFits) {
  button.setText("   M0 - 137,5 Meteor weather satellite downlink MHz");
  const qsizetype narrow = button.ShownCaption().size();
  button.resize(400, 25);
  // These are counts of characters, not pixels: at 400 more of them show than at 143, and at 900
  // the whole caption does, blanks included.
  EXPECT_GT(button.ShownCaption().size(), narrow);
  button.resize(900, 25);
  EXPECT_EQ(button.ShownCaption(), button.text());
}

TEST_F(ButtonTest, AssistiveTechnologyReadsTheCaptionWithoutLeadingBlanksAndTheChosenState) {
  button.setText("   M5 - 137,6500 MHz");
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Button);
  EXPECT_EQ(accessible->text(QAccessible::Name), "M5 - 137,6500 MHz");
  EXPECT_FALSE(accessible->state().checkable) << "a button that is no choice";

  // Calling SetChosen at all turns the button into a choice, even with false: checkable becomes
  // true while checked stays false.
  button.SetChosen(false);
  EXPECT_TRUE(accessible->state().checkable);
  EXPECT_FALSE(accessible->state().checked);
  button.SetChosen(true);
  EXPECT_TRUE(accessible->state().checked);
  // The chosen state is kept apart from Qt's own checked state, which a click could otherwise
  // toggle.
  EXPECT_FALSE(button.isChecked()) << "the button itself does not toggle";

  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  // Pressing through the accessible interface has to emit clicked just as a mouse would, and once
  // only.
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(clicks, 1);

  button.setAccessibleName("own name");
  EXPECT_EQ(accessible->text(QAccessible::Name), "own name");
}

}  // namespace
