// The window's place and size and the chosen port, saved at shut-down and restored at start.
#include <sys/stat.h>

#include <QLabel>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "knob/Knob.h"
#include "tests/app/PanelFixture.h"
#include "tests/support/OpenWatch.h"
#include "ui/RadioGroup.h"

namespace {

// The [Formular] values of the settings file.
std::map<std::string, std::string> Formular(const std::string& text) {
  std::map<std::string, std::string> values;
  const auto start = text.find("[Formular]");
  if (start == std::string::npos) return values;
  const std::regex line(R"(^(\w+)=(.*)$)");
  std::istringstream rest(text.substr(start + 10));
  for (std::string row; std::getline(rest, row) && !row.starts_with('[');) {
    std::smatch match;
    if (std::regex_match(row, match, line)) values[match[1]] = match[2];
  }
  return values;
}

using Values = std::map<std::string, std::string>;

TEST_F(PanelTest, FirstRunStoresTheDesignedBoundsAndComOneAndKeepsTheRestOfTheFile) {
  PutLabelFile("[frekvence]\n");
  Start();
  Stop();
  EXPECT_EQ(
      Formular(SettingsText()),
      (Values{
          {"Top", "111"}, {"Left", "200"}, {"Width", "522"}, {"Height", "512"}, {"port", "0"}}));
  EXPECT_NE(SettingsText().find("[Ports]\nCOM1=" + receiver.Path() + "\n"), std::string::npos);
  EXPECT_EQ(Reports(), std::vector<std::string>{});
}

TEST_F(PanelTest, StoredBoundsAreReadBackWithTheirRulesAndMinimums) {
  const struct {
    bool secondBank;
    const char* stored;
    QRect bounds;
  } cases[] = {
      {true, "Top=40\nLeft=30\nWidth=600\nHeight=700\n", {30, 40, 600, 700}},
      {true, "Width=300\nHeight=300\n", {200, 111, 522, 512}},
      {false, "Width=300\n", {200, 111, 400, 512}},
      {true, "Width=450\n", {200, 111, 522, 512}},
      {false, "Width=450\n", {200, 111, 450, 512}},
      {false, "Top=0x1F\nLeft=$1f\n", {31, 31, 522, 512}},
      {false, "Top= 42\nLeft=42 \n", {200, 42, 522, 512}},
      // Read back as -20, then moved onto the screen.
      {false, "Top=abc\nLeft=-20\nWidth=4294967296\n", {0, 111, 522, 512}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    std::filesystem::remove(programDir + "/Orvento.dat");
    if (c.secondBank) PutLabelFile("[frekvence]\n");
    StoreFormular(c.stored);
    TForm1& panel = Start();
    EXPECT_EQ(QRect(panel.pos(), panel.size()), c.bounds);
    Stop();
  }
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
    TOpenWatch first(receiver.Path());
    TOpenWatch last(fourth.Path());
    TForm1& panel = Start();
    EXPECT_EQ(first.Events(), c.first);
    EXPECT_EQ(last.Events(), c.last);
    EXPECT_EQ(panel.PortyRG->ItemIndex(), c.item);
    EXPECT_EQ(panel.ComPort.Port(), c.port);
    auto& far = c.port == comms::COM4 ? fourth : receiver;
    EXPECT_EQ(far.Read(2), "F3");
    Stop();
  }
  EXPECT_EQ(Reports(), std::vector<std::string>{});
}

TEST_F(PanelTest, AWindowMadeSmallerIsStoredSmallAndOpensAtTheMinimumNextTime) {
  TForm1& panel = Start();
  panel.move(10, 20);
  panel.resize(300, 200);
  Stop();
  EXPECT_EQ(
      Formular(SettingsText()),
      (Values{{"Top", "20"}, {"Left", "10"}, {"Width", "300"}, {"Height", "200"}, {"port", "0"}}));
  TForm1& again = Start();
  EXPECT_EQ(QRect(again.pos(), again.size()), QRect(10, 20, 400, 512));
}

TEST_F(PanelTest, SettingsThatCannotBeSavedAreReportedAndThePortIsClosedAnyway) {
  Start();
  ASSERT_EQ(receiver.Read(2), "F3");
  const std::string folder = configHome + "/Orvento";
  std::filesystem::remove_all(folder);
  std::ofstream(folder) << "a file where the settings folder belongs";
  Stop();
  EXPECT_EQ(Reports(), std::vector<std::string>{"Failed to create key Orvento."});
  EXPECT_EQ(receiver.Read(1, std::chrono::milliseconds(0)), "");
}

}  // namespace
