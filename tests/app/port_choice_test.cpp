// Choosing among the ports, each with a receiver of its own, and which ports start-up opens,
// as the pseudo-terminals see it.
#include <QAbstractButton>

#include "tests/app/PanelFixture.h"
#include "tests/support/OpenWatch.h"
#include "tests/support/TestPty.h"
#include "ui/RadioGroup.h"

namespace {

TEST_F(PanelTest, StartUpOpensTheStoredPortThenClosesAndOpensItAgain) {
  TOpenWatch opens(receiver.Device());
  Start();
  EXPECT_EQ(opens.Events(), (std::vector<std::string>{"open", "close", "open"}));
  EXPECT_EQ(receiver.Read(2), "F3");
}

TEST_F(PanelTest, StoredPortIndexChoosesThePortAndIsLimited) {
  TTestPty fourth;
  MapPort("COM4", fourth.Path());
  using Events = std::vector<std::string>;
  const Events reopened = {"open", "close", "open"};
  const struct {
    const char* stored;
    int item;
    comms::TPortType port;
    Events first, last;  // what COM1 and COM4 see
  } cases[] = {
      {"port=7\n", 3, comms::COM4, {}, reopened},
      {"port=3\n", 3, comms::COM4, {}, reopened},
      // No item chosen: only the start-up's own opening, of the designed COM1.
      {"port=-1\n", -1, comms::COM1, {"open"}, {}},
      {"port=-5\n", -1, comms::COM1, {"open"}, {}},
      {"port=abc\n", 0, comms::COM1, reopened, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    StoreFormular(c.stored);
    TOpenWatch first(receiver.Device());
    TOpenWatch last(fourth.Path());
    TForm1& panel = Start();
    EXPECT_EQ(first.Events(), c.first);
    EXPECT_EQ(last.Events(), c.last);
    EXPECT_EQ(panel.PortyRG->ItemIndex(), c.item);
    EXPECT_EQ(panel.ComPort.Port(), c.port);
    EXPECT_EQ(c.port == comms::COM4 ? fourth.Read(2) : receiver.Read(2), "F3");
    Stop();
  }
  EXPECT_EQ(Reports(), std::vector<std::string>{});
}

TEST_F(PanelTest, PortChoiceReopensOnlyWhenAnotherItemIsPicked) {
  TTestPty second;
  MapPort("COM2", second.Path());
  TForm1& panel = Start();
  ASSERT_EQ(receiver.Read(2), "F3");
  std::vector<std::string> events;
  panel.ComPort.OnOpen = [&](comms::TComPort*) { events.push_back("open"); };
  panel.ComPort.OnClose = [&](comms::TComPort*) { events.push_back("close"); };
  const auto items = panel.PortyRG->findChildren<QAbstractButton*>();

  Click(items[0]);
  EXPECT_EQ(events, std::vector<std::string>{}) << "COM1 was already chosen";

  Click(items[1]);
  EXPECT_EQ(events, (std::vector<std::string>{"close", "open"}));
  EXPECT_EQ(panel.ComPort.Port(), comms::COM2);
  Click(panel.FBt[6]);
  EXPECT_EQ(second.Read(4), "F6F6");
  Stop();  // the handlers above record into locals of this test
}

}  // namespace
