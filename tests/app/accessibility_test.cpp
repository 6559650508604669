// What assistive technology reads of the panel: each control named as a user would name it,
// the dial's value and range following the channel, and the chosen channel told.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QRadioButton>

#include "knob/Knob.h"
#include "tests/app/PanelFixture.h"
#include "ui/Button.h"
#include "ui/RadioGroup.h"

namespace {

// Fails the test under the control's object name when Qt offers no interface for it. Qt owns the
// interface, so callers must not delete it.
QAccessibleInterface* Accessible(QObject* control) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
  EXPECT_NE(accessible, nullptr) << control->objectName().toStdString();
  return accessible;
}

QString Name(QObject* control) {
  return Accessible(control)->text(QAccessible::Name);
}

// The channels whose buttons say they are the chosen one; every channel button says whether.
std::vector<QString> Checked(TForm1& panel) {
  std::vector<QString> checked;
  for (auto* button : panel.findChildren<ui::TButton*>()) {
    // The four step buttons move from one channel to another and so must not be checkable; they
    // are left out of the result.
    if (button == panel.DownBt || button == panel.UpBt || button == panel.MDownBt ||
        button == panel.MUpBt) {
      EXPECT_FALSE(Accessible(button)->state().checkable) << "a step is no choice";
      continue;
    }
    const QAccessible::State state = Accessible(button)->state();
    EXPECT_TRUE(state.checkable) << button->objectName().toStdString();
    // Collected in a list rather than returned at the first hit, so that two buttons checked at
    // once show up as a failure.
    if (state.checked) checked.push_back(button->objectName());
  }
  return checked;
}

TEST_F(PanelTest, EachControlIsNamedAsAUserReadsItAndTheChosenChannelIsTold) {
  // The long label for m1 shows that the text is read out whole, with the unit after it.
  PutLabelFile("[frekvence]\nm0=137,15\nm1=137,1 Meteor weather satellite downlink\n");
  TForm1& panel = Start();
  // The panel tunes to F3 at its start; reading that here keeps it apart from the commands
  // expected further down.
  ASSERT_EQ(receiver.Read(2), "F3");

  // The label file has no entry for F5, so this frequency comes from elsewhere than the file.
  EXPECT_EQ(Name(panel.FBt[5]), "F5 - 137,9125 MHz");
  EXPECT_EQ(Name(panel.MBt[1]), "M1 - 137,1 Meteor weather satellite downlink MHz");
  EXPECT_EQ(Name(panel.DownBt), "<<");
  EXPECT_EQ(Name(panel.FrekvL), "137,50 MHz");
  EXPECT_EQ(Name(panel.PortyRG), "Port");
  const auto items = panel.PortyRG->findChildren<QRadioButton*>();
  ASSERT_EQ(items.size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Accessible(items[i])->role(), QAccessible::RadioButton);
    EXPECT_EQ(Name(items[i]), "COM" + QString::number(i + 1));
    // Only the first item, COM1, is checked, the port the fixture maps to the receiver.
    EXPECT_EQ(Accessible(items[i])->state().checked, i == 0);
  }
  EXPECT_EQ(Checked(panel), std::vector<QString>{"F3Bt"});

  QAccessibleInterface* dial = Accessible(panel.Knob1);
  EXPECT_EQ(dial->role(), QAccessible::Dial);
  EXPECT_EQ(dial->text(QAccessible::Name), "Channel");
  // Fetched once and asked again after each change below, so it must follow the dial rather than
  // hold a copy of its value.
  QAccessibleValueInterface* value = dial->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->minimumValue().toInt(), 0);
  // With a label file the dial covers both banks: F channels count from 0 and M channels from 10,
  // so M1 is 10 + 1 = 11.
  EXPECT_EQ(value->maximumValue().toInt(), 19);

  Click(panel.MBt[1]);
  // A click on the button is expected to send the command twice; all four bytes are read so that
  // none is left for the next check.
  ASSERT_EQ(receiver.Read(4), "M1M1");
  EXPECT_EQ(value->currentValue().toInt(), 11);
  EXPECT_EQ(Checked(panel), std::vector<QString>{"M1Bt"});
  EXPECT_EQ(Name(panel.FrekvL), "137,1 Meteor weather satellite downlink MHz");

  // This goes the other way, from the accessibility interface to the receiver, and here the
  // command is expected once.
  value->setCurrentValue(2);
  EXPECT_EQ(receiver.Read(2), "F2") << "a value set by assistive technology tunes";
  EXPECT_EQ(Checked(panel), std::vector<QString>{"F2Bt"});
}

// Without a label file the range ends at 9, so the dial reaches the F bank alone and F7 has the
// value 7.
TEST_F(PanelTest, TheDialsRangeIsTheOneBanksWithoutTheLabelFile) {
  TForm1& panel = Start();
  QAccessibleValueInterface* value = Accessible(panel.Knob1)->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->maximumValue().toInt(), 9);
  Click(panel.FBt[7]);
  EXPECT_EQ(value->currentValue().toInt(), 7);
}

}  // namespace
