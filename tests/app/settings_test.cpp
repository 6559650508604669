// The window's place and size and the chosen port, saved at shut-down and restored at start.
#include <QCoreApplication>
#include <QLabel>
#include <filesystem>

#include "comms/SerialDevice.h"
#include "knob/Knob.h"
#include "tests/app/PanelFixture.h"
#include "tests/support/WaitUntil.h"
#include "ui/RadioGroup.h"

namespace {

using Values = TTestSettings::TValues;

TEST_F(PanelTest, FirstRunStoresTheDesignedBoundsAndComOneAndKeepsTheRestOfTheFile) {
  PutLabelFile("[frekvence]\n");
  Start();
  Stop();
  EXPECT_EQ(
      Stored("Formular"),
      (Values{
          {"Top", "111"}, {"Left", "200"}, {"Width", "522"}, {"Height", "512"}, {"port", "0"}}));
  EXPECT_EQ(Stored("Ports"), (Values{{"COM1", receiver.Device()}}));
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

// Making a program's first native window can take longer than all the rest of start-up: the
// receiver is tuned from stored bounds without it, and the frame is fitted as it is shown.
TEST_F(PanelTest, TheReceiverIsTunedBeforeTheWindowSystemMakesTheWindow) {
  StoreFormular("Top=40\nLeft=30\n");
  form = std::make_unique<TForm1>(QString::fromStdString(programDir + "/Orvento"));
  EXPECT_EQ(receiver.Read(2), "F3");
  EXPECT_FALSE(form->testAttribute(Qt::WA_WState_Created));
  EXPECT_EQ(form->pos(), QPoint(30, 40));
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(30, 40));
}

TEST_F(PanelTest, AWindowMadeSmallerIsStoredSmallAndOpensAtTheMinimumNextTime) {
  TForm1& panel = Start();
  panel.move(10, 20);
  panel.resize(300, 200);
  Stop();
  EXPECT_EQ(
      Stored("Formular"),
      (Values{{"Top", "20"}, {"Left", "10"}, {"Width", "300"}, {"Height", "200"}, {"port", "0"}}));
  TForm1& again = Start();
  EXPECT_EQ(QRect(again.pos(), again.size()), QRect(10, 20, 400, 512));
}

// A window closed while maximised, full-screen or minimised is stored with the bounds it
// returns to, and opens with them in its normal state.
TEST_F(PanelTest, AWindowClosedInAnotherStateStoresAndReopensWithItsNormalBounds) {
  for (Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen, Qt::WindowMinimized}) {
    SCOPED_TRACE(state);
    TForm1& panel = Start();
    panel.move(40, 50);
    panel.resize(600, 560);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.setWindowState(state);
    ASSERT_TRUE(WaitUntil([&] {
      QCoreApplication::processEvents();
      return panel.windowState() == state && (state == Qt::WindowMinimized || panel.width() > 600);
    }));
    Stop();
    EXPECT_EQ(
        Stored("Formular"),
        (Values{
            {"Top", "50"}, {"Left", "40"}, {"Width", "600"}, {"Height", "560"}, {"port", "0"}}));
    TForm1& again = Start();
    EXPECT_EQ(QRect(again.pos(), again.size()), QRect(40, 50, 600, 560));
    EXPECT_EQ(again.windowState(), Qt::WindowNoState);
    Stop();
  }
}

TEST_F(PanelTest, SettingsThatCannotBeSavedAreReportedAndThePortIsClosedAnyway) {
  Start();
  ASSERT_EQ(receiver.Read(2), "F3");
  PreventSaving();
  Stop();
  EXPECT_EQ(Reports(), std::vector<std::string>{"Failed to create key Orvento."});
  EXPECT_EQ(receiver.Read(1, std::chrono::milliseconds(0)), "");
  // The port opens its device for itself alone: only a device that was closed opens again.
  int error = 0;
  EXPECT_NE(comms::OpenSerialDevice(receiver.Device(), error), nullptr) << error;
}

}  // namespace
