// Faults of the line under wine: a port that does not exist, and an adapter pulled while the
// panel runs and plugged in again (the simulator's line stopped and started anew).
#include <QAbstractButton>
#include <QLabel>
#include <QTimer>

#include "knob/Knob.h"
#include "tests/app/PanelFixture.h"
#include "tests/support/ServeUntil.h"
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

// The panel finds a pulled adapter again by itself. Under wine the gone line shows at a write,
// and the first write after the stop may still be taken: clicks go on until one is refused.
TEST_F(PanelTest, APulledAdapterIsFoundAgainAndTheLitChannelIsWrittenOnceItIsBack) {
  const TReceiverLine line = *TReceiverLine::FromEnvironment();
  TForm1& panel = Start();
  ASSERT_EQ(receiver.Read(2), "F3");
  Click(panel.FBt[5]);
  ASSERT_EQ(receiver.Read(4), "F5F5");

  const std::size_t beforeStop = line.Mark();
  line.Stop();
  ASSERT_TRUE(line.WaitForLog("receiver stopped", beforeStop));
  ASSERT_TRUE(ServeUntil([&] {
    if (!panel.ReconnectTimer->isActive()) Click(panel.FBt[2]);
    return panel.ReconnectTimer->isActive();
  }));
  ASSERT_FALSE(Reports().empty());
  EXPECT_EQ(Reports().back(), "Operation failed: 21.");
  EXPECT_EQ(panel.PortyRG->ItemIndex(), 0) << "the user's choice is kept";
  const std::vector<QString> lit = RedLamps();
  ASSERT_EQ(lit.size(), 1u);
  reports.Clear();

  const std::size_t beforeStart = line.Mark();
  line.Start();
  ASSERT_TRUE(line.WaitForLog("receiver on", beforeStart));
  std::string arrived;
  ASSERT_TRUE(ServeUntil([&] {
    arrived += receiver.Read(0, std::chrono::milliseconds(0));
    return arrived.size() >= 2;
  }));
  EXPECT_EQ(arrived, lit.front().left(2).toStdString()) << "the lit lamp's channel";
  EXPECT_FALSE(panel.ReconnectTimer->isActive());
  EXPECT_EQ(Reports(), Reported{}) << "the looks show no box";
  Click(panel.FBt[7]);
  EXPECT_EQ(receiver.Read(4), "F7F7") << "written once: nothing came between";
}

}  // namespace
