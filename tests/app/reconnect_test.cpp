// The panel carries on by itself after its receiver's line went away and came back: the
// receiver's end of a pseudo-terminal closed, and a new one linked where the old one was, as
// the system names a re-plugged USB adapter as before.
#include <QAbstractButton>
#include <QLabel>
#include <QTimer>
#include <filesystem>

#include "knob/Knob.h"
#include "tests/app/PanelFixture.h"
#include "tests/support/ServeUntil.h"
#include "tests/support/TestPty.h"
#include "ui/RadioGroup.h"

namespace {

using Reported = std::vector<std::string>;

class ReconnectTest : public PanelTest {
 protected:
  ReconnectTest() {
    Relink(first);
    MapPort("COM1", link);
  }

  void Relink(const TTestPty& line) {
    std::filesystem::remove(link);
    std::filesystem::create_symlink(line.Path(), link);
  }
  // The panel's main thread hears of the loss through its event loop.
  bool LossSeen(TForm1& panel) {
    return ServeUntil([&] { return panel.ReconnectTimer->isActive(); });
  }

  const std::string link = programDir + "/receiver-link";
  TTestPty first;
};

TEST_F(ReconnectTest, TheLitChannelIsWrittenOnceWhenTheLineIsBackAndAwaySelectionsFailAsBefore) {
  TForm1& panel = Start();
  ASSERT_EQ(first.Read(2), "F3");
  Click(panel.FBt[5]);
  ASSERT_EQ(first.Read(4), "F5F5");
  EXPECT_FALSE(panel.ReconnectTimer->isActive()) << "no look while the line is there";

  first.CloseMaster();
  ASSERT_TRUE(LossSeen(panel));
  EXPECT_EQ(panel.PortyRG->ItemIndex(), 0) << "the user's choice is kept";
  Click(panel.FBt[1]);
  EXPECT_EQ(Reports(), Reported{"Operation failed: 5."});
  EXPECT_EQ(panel.ChannelIndex, 1);
  EXPECT_EQ(RedLamps(), std::vector<QString>{"F5S"}) << "the lamps show the channel as before";

  // Once a look has found nothing the port is closed, as after any failed open.
  ASSERT_TRUE(ServeUntil([&] { return !panel.ComPort.Connected(); }));
  reports.Clear();
  Click(panel.UpBt);
  EXPECT_EQ(Reports(), Reported{"Operation failed: 9."});
  EXPECT_EQ(panel.ChannelIndex, 2);
  reports.Clear();

  TTestPty back;
  Relink(back);
  std::string arrived;
  ASSERT_TRUE(ServeUntil([&] {
    arrived += back.ReadAvailable();
    return arrived.size() >= 2;
  }));
  EXPECT_EQ(arrived, "F5") << "the lit lamp's channel, not the index";
  EXPECT_FALSE(panel.ReconnectTimer->isActive());
  EXPECT_TRUE(panel.ComPort.Connected());
  EXPECT_EQ(Reports(), Reported{}) << "the looks show no box";

  Click(panel.FBt[7]);
  EXPECT_EQ(back.Read(4), "F7F7") << "written once: nothing came between";
}

TEST_F(ReconnectTest, AChoiceOfTheUserEndsTheLook) {
  TTestPty other;
  MapPort("COM2", other.Path());
  TForm1& panel = Start();
  ASSERT_EQ(first.Read(2), "F3");
  first.CloseMaster();
  ASSERT_TRUE(LossSeen(panel));

  Click(panel.PortyRG->findChildren<QAbstractButton*>()[1]);
  EXPECT_FALSE(panel.ReconnectTimer->isActive());
  EXPECT_TRUE(panel.ComPort.Connected());
  EXPECT_EQ(other.ReadAvailable(), "") << "a port change writes nothing";
  EXPECT_EQ(Reports(), Reported{});
}

TEST_F(ReconnectTest, ALineLostBeforeAnyChannelWasShownComesBackSilently) {
  MapPort("COM2", programDir + "/no-such-tty");
  StoreFormular("port=1");
  TForm1& panel = Start();
  ASSERT_EQ(Reports(), Reported{"Unable to open com port: 2."});
  reports.Clear();
  Click(panel.PortyRG->findChildren<QAbstractButton*>()[0]);
  ASSERT_TRUE(panel.ComPort.Connected());
  first.CloseMaster();
  ASSERT_TRUE(LossSeen(panel));

  TTestPty back;
  Relink(back);
  ASSERT_TRUE(ServeUntil([&] { return !panel.ReconnectTimer->isActive(); }));
  EXPECT_TRUE(panel.ComPort.Connected());
  EXPECT_EQ(back.ReadAvailable(), "") << "no lamp is lit, so there is nothing to repeat";
  EXPECT_EQ(Reports(), Reported{});
}

}  // namespace
