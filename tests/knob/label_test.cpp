/*
 * Checks the link between a knob and the label that shows its position and caption. The knob
 * writes the text when the label is assigned and again after each change of position or caption,
 * and it passes on its enabled state and its changes of visibility. The label belongs to its
 * parent widget, not to the knob, so it may vanish first.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <memory>

#include "KnobWindow.h"
#include "knob/Knob.h"

namespace {

using knob_test::TKnobWindow;

// A knob with the range 0..19 and the caption Knob1, and a label beside it on the window.
class KnobLabel : public ::testing::Test {
 protected:
  KnobLabel() : label(new QLabel("label", &window.window)) {
    knob().SetMax(19);
    knob().SetCaption("Knob1");
    label->move(150, 10);
    label->show();
  }
  knob::TKnob& knob() { return *window.knob; }

  TKnobWindow window;
  QLabel* label;
};

TEST_F(KnobLabel, ShowsThePositionAndTheCaptionFromTheMomentItIsAssigned) {
  knob().SetPosition(7);
  // Not linked yet, so the label keeps its own text.
  EXPECT_EQ(label->text(), "label");
  knob().SetPositionLabel(label);
  EXPECT_EQ(knob().PositionLabel(), label);
  EXPECT_EQ(label->text(), "7 Knob1");
  knob().SetPosition(12);
  EXPECT_EQ(label->text(), "12 Knob1");
  knob().SetCaption("Channel");
  EXPECT_EQ(label->text(), "12 Channel");
}

TEST_F(KnobLabel, ShowsValueAndCaptionExactlyAsText) {
  knob().SetPositionLabel(label);
  const struct {
    int min, position;
    const char* caption;
    const char* text;
  } cases[] = {
      {0, 0, "", "0 "},
      {-20, -3, "Knob1", "-3 Knob1"},
      {0, 19, "100% %d %s", "19 100% %d %s"},
      {0, 4, "<b>bold</b> &amp;", "4 <b>bold</b> &amp;"},
  };
  for (const auto& c : cases) {
    // The minimum is set before the position, or -3 would be clamped.
    knob().SetMin(c.min);
    knob().SetCaption(c.caption);
    knob().SetPosition(c.position);
    EXPECT_EQ(label->text(), c.text);
  }
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(KnobLabel, ALabelDestroyedByItsOwnerDetachesItself) {
  auto* owner = new QWidget(&window.window);
  auto* owned = new QLabel(owner);
  knob().SetPositionLabel(owned);
  // Deletes the label with its parent. The knob must drop its pointer then, as the three calls
  // below would otherwise reach a deleted label.
  delete owner;
  EXPECT_EQ(knob().PositionLabel(), nullptr);
  knob().SetPosition(3);
  knob().setEnabled(false);
  knob().hide();
  EXPECT_EQ(knob().Position(), 3);
}

TEST_F(KnobLabel, FollowsTheKnobsEnabledState) {
  knob().SetPositionLabel(label);
  knob().setEnabled(false);
  EXPECT_FALSE(label->isEnabled());
  knob().setEnabled(true);
  EXPECT_TRUE(label->isEnabled());
}

TEST_F(KnobLabel, KeepsItsOwnVisibilityUntilTheKnobsVisibilityChanges) {
  // Assigning a label to an already hidden knob does not hide the label; only a real change from
  // shown to hidden, or back, is passed on.
  knob().hide();
  knob().SetPositionLabel(label);
  EXPECT_FALSE(label->isHidden());
  knob().hide();  // no change of the knob's visibility
  EXPECT_FALSE(label->isHidden());
  knob().show();
  knob().hide();
  EXPECT_TRUE(label->isHidden());
  label->show();
  knob().hide();  // no change again
  EXPECT_FALSE(label->isHidden());
  // The label was hidden on its own, but the knob's change to shown brings it back.
  label->hide();
  knob().show();
  EXPECT_FALSE(label->isHidden());
}

}  // namespace
