// The panel keeps working when the port cannot be opened or written, and recovers once the
// device is back.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QLabel>
#include <filesystem>

#include "knob/Knob.h"
#include "tests/app/PanelFixture.h"
#include "tests/support/TestPty.h"
#include "ui/RadioGroup.h"

namespace {

using Reported = std::vector<std::string>;

// The state of a panel whose start-up stopped while opening the port.
void ExpectStartUpStoppedAtThePort(TForm1& panel) {
  // A start-up that gets through shows the channel with its unit, as in "137,50 MHz", so a text
  // without MHz proves that no channel was displayed.
  EXPECT_EQ(panel.FrekvL->text(), "137,40") << "the display keeps its design text";
  EXPECT_EQ(panel.ChannelIndex, 0);
  EXPECT_EQ(panel.Knob1->Max(), 19) << "the dial keeps its design range";
  EXPECT_FALSE(panel.ComPort.Connected());
}

TEST_F(PanelTest, MissingOrBusyDeviceIsReportedAndTheWindowStillWorks) {
  TTestPty held;
  // Stays -1 until the busy case runs; the lambda captures it by reference so that the lock
  // outlives the call.
  int holder = -1;
  const struct {
    const char* name;
    std::function<std::string(PanelTest&)> device;  // returns the path COM1 maps to
    const char* report;
  } cases[] = {
      {"missing", [](PanelTest& t) { return t.programDir + "/no-such-tty"; },
       "Unable to open com port: 2."},
      {"busy",
       [&](PanelTest&) {
         // A flock belongs to the open file description, so this separate open conflicts with
         // another one even within the same process.
         holder = open(held.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
         flock(holder, LOCK_EX | LOCK_NB);  // another program holds the line
         return held.Path();
       },
       "Unable to open com port: 16."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The device function runs here, before Start(), so the lock is already held when start-up
    // opens the port.
    MapPort("COM1", c.device(*this));
    reports.Clear();
    TForm1& panel = Start();
    EXPECT_EQ(Reports(), Reported{c.report});
    ExpectStartUpStoppedAtThePort(panel);
    EXPECT_EQ(RedLamps(), std::vector<QString>{});
    Stop();
  }
  // Closing the descriptor drops the lock, so it has to wait until the busy panel has been
  // checked.
  close(holder);
}

TEST_F(PanelTest, SelectingWithoutAPortMovesOnlyTheIndexAndAPortChangeRecovers) {
  TTestPty second;
  MapPort("COM1", programDir + "/no-such-tty");
  MapPort("COM2", second.Path());
  TForm1& panel = Start();
  ASSERT_EQ(Reports(), Reported{"Unable to open com port: 2."});
  reports.Clear();

  Click(panel.FBt[6]);
  // 9 is EBADF: there is no open descriptor to write to.
  EXPECT_EQ(Reports(), Reported{"Operation failed: 9."});
  EXPECT_EQ(panel.ChannelIndex, 6) << "the index has moved";
  EXPECT_EQ(panel.FrekvL->text(), "137,40") << "the display has not";
  EXPECT_EQ(RedLamps(), std::vector<QString>{});
  EXPECT_EQ(panel.Knob1->Position(), 0) << "nor has the dial";

  Click(panel.PortyRG->findChildren<QAbstractButton*>()[1]);
  EXPECT_TRUE(panel.ComPort.Connected());
  Click(panel.UpBt);
  // The failed click left the index at 6, so one step up gives 7. These are the first bytes on the
  // line: opening the port sent nothing.
  EXPECT_EQ(second.Read(4), "F7F7") << "the step counts from the clicked channel";
  EXPECT_EQ(panel.FrekvL->text(), "137,70 MHz");
}

TEST_F(PanelTest, AFailedWriteFromTheDialMovesTheIndexAndTheDialButNotTheLampsOrTheDisplay) {
  TTestPty line;
  MapPort("COM1", line.Path());
  TForm1& panel = Start();
  ASSERT_EQ(line.Read(2), "F3");
  // With the master end gone, writes to the terminal fail with EIO, which is 5.
  line.CloseMaster();
  panel.Knob1->setFocus();
  QTest::keyClick(panel.Knob1, Qt::Key_Up);
  EXPECT_EQ(Reports(), Reported{"Operation failed: 5."});
  // The step goes from 0 to 1 although F3 is lit: the start-up command does not move the index.
  EXPECT_EQ(panel.ChannelIndex, 1);
  EXPECT_EQ(panel.Knob1->Position(), 1);
  EXPECT_EQ(RedLamps(), std::vector<QString>{"F3S"});
  EXPECT_EQ(panel.FrekvL->text(), "137,50 MHz");
}

TEST_F(PanelTest, ReceiverThatVanishesIsReportedAndTheSamePortRecoversWhenItIsBack) {
  TTestPty line;
  // A new pseudo-terminal may get another path; the link keeps the path mapped to COM1 the same.
  const std::string link = programDir + "/receiver-link";
  std::filesystem::create_symlink(line.Path(), link);
  MapPort("COM1", link);
  MapPort("COM2", programDir + "/no-such-tty");
  TForm1& panel = Start();
  ASSERT_EQ(line.Read(2), "F3");

  line.CloseMaster();
  Click(panel.FBt[1]);
  EXPECT_EQ(Reports(), Reported{"Operation failed: 5."});
  EXPECT_EQ(panel.FrekvL->text(), "137,50 MHz");

  TTestPty back;
  // create_symlink throws if the name exists, so the old link goes first.
  std::filesystem::remove(link);
  std::filesystem::create_symlink(back.Path(), link);
  const auto items = panel.PortyRG->findChildren<QAbstractButton*>();
  // Item 0 is still the chosen one, so going through the missing COM2 makes the return to it a
  // change that reopens the port.
  Click(items[1]);
  Click(items[0]);
  EXPECT_TRUE(panel.ComPort.Connected());
  Click(panel.FBt[2]);
  EXPECT_EQ(back.Read(4), "F2F2");
  EXPECT_EQ(panel.FrekvL->text(), "137,40 MHz");
}

}  // namespace
