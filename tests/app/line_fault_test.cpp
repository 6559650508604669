// Faults of the line under wine: a port that does not exist, and an adapter pulled while the
// panel runs and plugged in again (the simulator's line stopped and started anew).
#include <QAbstractButton>
#include <QLabel>

#include "knob/Knob.h"
#include "tests/app/PanelFixture.h"
#include "tests/support/win32/ReceiverLine.h"
#include "ui/RadioGroup.h"

namespace {

using Reported = std::vector<std::string>;

constexpr const char* kNoSuchPort = "COM250";

TEST_F(PanelTest, MissingPortIsReportedAndChoosingAPortThatWorksRecovers) {
  MapPort("COM1", kNoSuchPort);
  MapPort("COM2", receiver.Device());
  TForm1& panel = Start();
  EXPECT_EQ(Reports(), Reported{"Unable to open com port: 2."});
  EXPECT_FALSE(panel.ComPort.Connected());
  reports.Clear();

  Click(panel.FBt[6]);
  EXPECT_EQ(Reports(), Reported{"Operation failed: 6."});
  EXPECT_EQ(panel.ChannelIndex, 6) << "the index has moved";
  EXPECT_EQ(panel.FrekvL->text(), "137,40") << "the display has not";

  Click(panel.PortyRG->findChildren<QAbstractButton*>()[1]);
  EXPECT_TRUE(panel.ComPort.Connected());
  Click(panel.UpBt);
  EXPECT_EQ(receiver.Read(4), "F7F7") << "the step counts from the clicked channel";
  EXPECT_EQ(panel.FrekvL->text(), "137,70 MHz");
}

// Whether wine refuses a write to a line whose far end has just gone depends on whether the
// hang-up has reached it yet; what the panel must do either way is move on to the clicked
// channel, keep working and reopen the port when asked.
TEST_F(PanelTest, PulledAdapterLeavesThePanelWorkingAndTheSamePortRecoversWhenItIsBack) {
  const TReceiverLine line = *TReceiverLine::FromEnvironment();
  MapPort("COM2", kNoSuchPort);
  TForm1& panel = Start();
  ASSERT_EQ(receiver.Read(2), "F3");

  const std::size_t beforeStop = line.Mark();
  line.Stop();
  ASSERT_TRUE(line.WaitForLog("receiver stopped", beforeStop));
  Click(panel.FBt[1]);
  EXPECT_EQ(panel.ChannelIndex, 1);

  const std::size_t beforeStart = line.Mark();
  line.Start();
  ASSERT_TRUE(line.WaitForLog("receiver on", beforeStart));
  const auto items = panel.PortyRG->findChildren<QAbstractButton*>();
  Click(items[1]);
  Click(items[0]);
  EXPECT_TRUE(panel.ComPort.Connected());
  Click(panel.FBt[2]);
  EXPECT_EQ(receiver.Read(4), "F2F2");
  EXPECT_EQ(panel.FrekvL->text(), "137,40 MHz");
}

}  // namespace
