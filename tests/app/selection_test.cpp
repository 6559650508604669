// Choosing channels with the buttons, the step buttons and the dial, as a user does.
#include <QApplication>
#include <QLabel>
#include <QWheelEvent>
#include <filesystem>

#include "knob/Knob.h"
#include "tests/app/PanelFixture.h"
#include "ui/RadioGroup.h"

namespace {

using Lamps = std::vector<QString>;

// Looks the control up by object name among the form's own children only, so a widget of the same
// name deeper inside another control cannot be picked up. A wrong name is recorded as a failure
// naming the control; an ASSERT could not stand here, as the function returns a value.
QWidget* Control(TForm1& form, const char* name) {
  auto* control = form.findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
  EXPECT_NE(control, nullptr) << name;
  return control;
}

TEST_F(PanelTest, FirstStartWritesF3OnceAndShowsItsFrequency) {
  TForm1& panel = Start();
  // Two bytes, one command: start-up writes once where a click writes the command twice.
  EXPECT_EQ(receiver.Read(2), "F3");
  EXPECT_EQ(panel.ChannelIndex, 3);
  EXPECT_EQ(RedLamps(), Lamps{"F3S"});
  EXPECT_EQ(panel.FrekvL->text(), "137,50 MHz");
  EXPECT_EQ(panel.Knob1->Position(), 0) << "start-up selects without moving the dial";
  EXPECT_EQ(panel.PortyRG->ItemIndex(), 0);
  EXPECT_TRUE(panel.ComPort.Connected());
  EXPECT_EQ(Reports(), std::vector<std::string>{});

  Click(panel.FBt[1]);
  EXPECT_EQ(receiver.Read(4), "F1F1") << "nothing but F3 was written at start-up";
}

// Each row acts on the panel as it stands after the previous rows. A row that writes
// nothing is checked by the next row's command arriving first.
struct Step {
  // Object name of the button to click, as Control finds it.
  const char* control;
  // Bytes the receiver must get, empty when the click writes nothing.
  const char* written;
  // Expected both as the channel index and as the dial's position.
  int channel;
  const char* display;
  // The only lamp that may be red after the step.
  const char* lamp;
};

// Clicks through the rows in order on one panel, so moving or removing a row changes what the
// later ones must expect. The trace names the control of a failing row.
void RunSteps(PanelTest& test, TForm1& panel, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE(step.control);
    test.Click(Control(panel, step.control));
    // Reads just as many bytes as the row expects. Surplus bytes stay queued and spoil the next
    // read, so a command written three times would fail in the following row.
    EXPECT_EQ(test.receiver.Read(std::string_view(step.written).size()), step.written);
    EXPECT_EQ(panel.ChannelIndex, step.channel);
    EXPECT_EQ(panel.FrekvL->text(), step.display);
    EXPECT_EQ(test.RedLamps(), Lamps{step.lamp});
    EXPECT_EQ(panel.Knob1->Position(), step.channel);
  }
}

TEST_F(PanelTest, ButtonsAndStepsOfTheFirstBankWriteEachCommandTwice) {
  TForm1& panel = Start();
  ASSERT_EQ(receiver.Read(2), "F3");
  // Without a label file the first bank stands alone. Its steps stop at the ends but still write:
  // Down at channel 0 repeats F0F0 and Up at 9 repeats F9F9, just as a second click on F7 repeats
  // F7F7.
  RunSteps(*this, panel,
           {
               {"F1Bt", "F1F1", 1, "137,10 MHz", "F1S"},
               {"F5Bt", "F5F5", 5, "137,9125 MHz", "F5S"},
               {"F7Bt", "F7F7", 7, "137,70 MHz", "F7S"},
               {"F7Bt", "F7F7", 7, "137,70 MHz", "F7S"},
               {"F0Bt", "F0F0", 0, "137,20 MHz", "F0S"},
               {"DownBt", "F0F0", 0, "137,20 MHz", "F0S"},
               {"UpBt", "F1F1", 1, "137,10 MHz", "F1S"},
               {"F9Bt", "F9F9", 9, "137,85 MHz", "F9S"},
               {"UpBt", "F9F9", 9, "137,85 MHz", "F9S"},
               {"DownBt", "F8F8", 8, "137,80 MHz", "F8S"},
           });
  EXPECT_EQ(Reports(), std::vector<std::string>{});
}

// A channel button selects the channel its caption names, whatever button it is: a caption
// beginning with neither bank's letter selects the current channel again, and a letter without
// a digit is a fault of the design, reported with nothing written.
TEST_F(PanelTest, AChannelButtonSelectsTheChannelItsCaptionNames) {
  TForm1& panel = Start();
  ASSERT_EQ(receiver.Read(2), "F3");
  // The leading blanks are skipped: button F1 now selects channel 7 and lights lamp F7S, not its
  // own.
  panel.FBt[1]->setText("  F7 - 137,70 MHz");
  panel.FBt[2]->setText("X2 - 137,40 MHz");
  panel.FBt[4]->setText("Fx - 137,62 MHz");
  // The order matters: the X2 caption repeats F7 only because the row before made 7 current, and
  // the last row's F0F0 arriving first shows that Fx wrote nothing.
  RunSteps(*this, panel,
           {
               {"F1Bt", "F7F7", 7, "137,70 MHz", "F7S"},
               {"F2Bt", "F7F7", 7, "137,70 MHz", "F7S"},
               {"F4Bt", "", 7, "137,70 MHz", "F7S"},
               {"F0Bt", "F0F0", 0, "137,20 MHz", "F0S"},
           });
  EXPECT_EQ(Reports(), std::vector<std::string>{"'x' is not a valid integer value."});
}

TEST_F(PanelTest, TheDialCrossesIntoTheSecondBankWhoseStepsThenTakeOver) {
  // The label file brings in the second bank, whose channels count on from the first: M0 is 10 and
  // M9 is 19.
  PutLabelFile("[frekvence]\nm0=137,15\nm1=137,10\nm9=138,00\n");
  TForm1& panel = Start();
  ASSERT_EQ(receiver.Read(2), "F3");
  Click(panel.FBt[9]);
  ASSERT_EQ(receiver.Read(4), "F9F9");

  // The click on F9 took the dial to 9, so one step up lands on 10, the first channel of the
  // second bank.
  panel.Knob1->setFocus();
  QTest::keyClick(panel.Knob1, Qt::Key_Up);
  EXPECT_EQ(receiver.Read(2), "M0") << "a turn of the dial writes once";
  EXPECT_EQ(panel.ChannelIndex, 10);
  EXPECT_EQ(RedLamps(), Lamps{"M0S"});
  EXPECT_EQ(panel.FrekvL->text(), "137,15 MHz");

  // Each pair of step buttons acts only while its own bank holds the current channel. DownBt and
  // UpBt leave M0 alone, MDownBt and MUpBt stop at 10 and 19, and both do nothing once F2 is
  // chosen. The closing F4 row proves those last two silent.
  RunSteps(*this, panel,
           {
               {"DownBt", "", 10, "137,15 MHz", "M0S"},
               {"UpBt", "", 10, "137,15 MHz", "M0S"},
               {"MUpBt", "M1M1", 11, "137,10 MHz", "M1S"},
               {"MDownBt", "M0M0", 10, "137,15 MHz", "M0S"},
               {"MDownBt", "M0M0", 10, "137,15 MHz", "M0S"},
               {"M9Bt", "M9M9", 19, "138,00 MHz", "M9S"},
               {"MUpBt", "M9M9", 19, "138,00 MHz", "M9S"},
               {"F2Bt", "F2F2", 2, "137,40 MHz", "F2S"},
               {"MUpBt", "", 2, "137,40 MHz", "F2S"},
               {"MDownBt", "", 2, "137,40 MHz", "F2S"},
               {"F4Bt", "F4F4", 4, "137,62 MHz", "F4S"},
           });
}

// A page is ten positions, cut off at the ends of the dial: from 3, Page Up reaches 13 with two
// banks but 9 with one, and Page Down reaches 0.
TEST_F(PanelTest, DialKeysSelectTheChannelAtTheDialsPositionInEachLayout) {
  const struct {
    bool secondBank;
    Qt::Key key;
    const char* written;
    int channel;
  } cases[] = {
      {true, Qt::Key_PageUp, "M3", 13}, {false, Qt::Key_PageUp, "F9", 9},
      {true, Qt::Key_End, "M9", 19},    {false, Qt::Key_End, "F9", 9},
      {true, Qt::Key_Home, "F0", 0},    {false, Qt::Key_PageDown, "F0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.secondBank) + " " + c.written);
    // A label file left by the previous row would keep the second bank; removing one that does not
    // exist is no error.
    std::filesystem::remove(programDir + "/Orvento.dat");
    if (c.secondBank) PutLabelFile("[frekvence]\n");
    TForm1& panel = Start();
    ASSERT_EQ(receiver.Read(2), "F3");
    // Start-up selects channel 3 but leaves the dial at 0. The click brings the dial to 3, without
    // which Page Up would give 10 instead of 13.
    Click(panel.FBt[3]);
    ASSERT_EQ(receiver.Read(4), "F3F3");
    panel.Knob1->setFocus();
    QTest::keyClick(panel.Knob1, c.key);
    EXPECT_EQ(receiver.Read(2), c.written);
    EXPECT_EQ(panel.ChannelIndex, c.channel);
    EXPECT_EQ(panel.Knob1->Position(), c.channel);
    Stop();
  }
}

// Each dial turn starts from a button's channel; the next click's bytes show that the turn wrote
// nothing more.
TEST_F(PanelTest, AWheelNotchOnTheDialWritesWhatItsArrowKeyWrites) {
  // A section without any labels is enough to give the dial its second bank.
  PutLabelFile("[frekvence]\n");
  TForm1& panel = Start();
  ASSERT_EQ(receiver.Read(2), "F3");
  const struct {
    const char* button;
    Qt::Key key;
    int notch;
    const char* written;
  } cases[] = {
      {"F9Bt", Qt::Key_Up, 120, "M0"},
      {"M0Bt", Qt::Key_Down, -120, "F9"},
      {"M9Bt", Qt::Key_Up, 120, "M9"},
      {"F0Bt", Qt::Key_Down, -120, "F0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    // Key and wheel start from the same button, so both must write the same command. At the ends,
    // 19 and 0, the dial stays put and still writes its channel once.
    for (bool wheel : {false, true}) {
      Click(Control(panel, c.button));
      // The button's first two characters are its command: M9Bt gives M9.
      const std::string command = std::string(c.button, 2);
      ASSERT_EQ(receiver.Read(4), command + command);
      if (wheel) {
        const QPointF centre = QRectF(panel.Knob1->rect()).center();
        // An angle of 120 is one notch of a standard wheel in Qt's units; the positive sign turns
        // the dial up.
        QWheelEvent notch(centre, panel.Knob1->mapToGlobal(centre), QPoint(), QPoint(0, c.notch),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(panel.Knob1, &notch);
      } else {
        panel.Knob1->setFocus();
        QTest::keyClick(panel.Knob1, c.key);
      }
      EXPECT_EQ(receiver.Read(2), c.written) << (wheel ? "wheel" : "key");
    }
  }
  // The last turn has no further round to expose a surplus byte, so this click does it.
  Click(panel.FBt[3]);
  EXPECT_EQ(receiver.Read(4), "F3F3");
}

TEST_F(PanelTest, DownOnTheDialRightAfterStartSelectsChannelZero) {
  // Channel 3 is current while the dial is at 0. The key moves from the dial's position, not from
  // the channel, or F2 would be written.
  TForm1& panel = Start();
  ASSERT_EQ(receiver.Read(2), "F3");
  panel.Knob1->setFocus();
  QTest::keyClick(panel.Knob1, Qt::Key_Down);
  EXPECT_EQ(receiver.Read(2), "F0") << "the dial stood at 0 and stays there";
  EXPECT_EQ(panel.ChannelIndex, 0);
  EXPECT_EQ(RedLamps(), Lamps{"F0S"});
}

TEST_F(PanelTest, EnterAndSpaceClickTheFocusedButton) {
  TForm1& panel = Start();
  ASSERT_EQ(receiver.Read(2), "F3");
  // The rows build on each other: F7 is current when Space on UpBt gives F8, and Return on DownBt
  // then goes back to F7.
  const struct {
    const char* control;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* written;
  } cases[] = {
      {"F1Bt", Qt::Key_Return, Qt::NoModifier, "F1F1"},
      {"F7Bt", Qt::Key_Enter, Qt::KeypadModifier, "F7F7"},
      {"UpBt", Qt::Key_Space, Qt::NoModifier, "F8F8"},
      {"DownBt", Qt::Key_Return, Qt::NoModifier, "F7F7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    QWidget* button = Control(panel, c.control);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, c.key, c.modifiers);
    EXPECT_EQ(receiver.Read(4), c.written);
  }
  // If this counted as a click, F2F2 would arrive ahead of F4F4.
  QTest::keyClick(panel.FBt[2], Qt::Key_Return, Qt::ControlModifier);
  Click(panel.FBt[4]);
  EXPECT_EQ(receiver.Read(4), "F4F4") << "Ctrl+Enter is no click";
}

TEST_F(PanelTest, TheLinkLabelOpensTheInformationPage) {
  TForm1& panel = Start();
  std::vector<QString> opened;
  // Replaced before the click, so the address is recorded here instead of being opened.
  panel.OpenInfoPage = [&](const QString& address) { opened.push_back(address); };
  EXPECT_EQ(panel.VelkorL->text(), "INFO: " + panel.InfoAddress);
  Click(panel.VelkorL);
  EXPECT_EQ(opened, std::vector<QString>{panel.InfoAddress});
}

}  // namespace
