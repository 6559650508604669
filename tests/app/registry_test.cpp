// Saved settings that only the registry can hold: values of a type other than text.
#include <windows.h>

#include <QLabel>

#include "app/station/SettingsKey.h"
#include "knob/Knob.h"
#include "platform/win32/WideText.h"
#include "remote/Server.h"
#include "tests/app/PanelFixture.h"
#include "tests/app/RemoteClient.h"

namespace {

void StoreNumber(const char* section, const char* name, DWORD number) {
  const std::wstring subkey = platform::Widen(std::string(kSettingsKey) + "\\" + section);
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, subkey.c_str(), platform::Widen(name).c_str(),
                            REG_DWORD, &number, sizeof number),
            ERROR_SUCCESS);
}

// Start-up ends at the value (the report adds no full stop after a quote): the window keeps its
// designed bounds, and neither the port is opened nor a channel selected.
TEST_F(PanelTest, AValueOfAnotherTypeIsReportedAndTheWindowOpensAsDesigned) {
  StoreFormular("Left=30\nWidth=600\n");
  StoreNumber("Formular", "Top", 40);
  TForm1& panel = Start();
  EXPECT_EQ(Reports(), std::vector<std::string>{"Invalid data type for 'Top'"});
  EXPECT_EQ(QRect(panel.pos(), panel.size()), QRect(200, 111, 522, 512));
  EXPECT_FALSE(panel.ComPort.Connected());
  EXPECT_EQ(panel.ChannelIndex, 0);
  EXPECT_EQ(panel.FrekvL->text(), "137,40") << "the display keeps its design text";
  EXPECT_EQ(RedLamps(), std::vector<QString>{});
}

// A later value of another type stops start-up after the values before it took effect.
TEST_F(PanelTest, ValuesBeforeOneOfAnotherTypeTakeEffect) {
  StoreFormular("Top=40\nLeft=30\nWidth=600\n");
  StoreNumber("Formular", "Height", 700);
  TForm1& panel = Start();
  EXPECT_EQ(Reports(), std::vector<std::string>{"Invalid data type for 'Height'"});
  EXPECT_EQ(QRect(panel.pos(), panel.size()), QRect(30, 40, 600, 512));
  EXPECT_FALSE(panel.ComPort.Connected());
}

// The remote-control settings are the program's own: a tolerance stored by hand as a number
// counts as one written as text.
TEST_F(PanelTest, RemoteToleranceMayBeStoredAsANumber) {
  const struct {
    DWORD tolerance;
    const char* farthest;  // the farthest frequency above F4 that still selects it
    const char* beyond;
  } cases[] = {
      {5000, "F 137625000\n", "F 137625001\n"},
      {30000, "F 137650000\n", "F 137650001\n"},
      {0x80000000u, "F 137645000\n", "F 137645001\n"},  // beyond the range: the default
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tolerance);
    StoreRemote("Listen=127.0.0.1:0\n");
    StoreNumber("Remote", "Tolerance", c.tolerance);
    TForm1& panel = Start();
    EXPECT_EQ(Reports(), std::vector<std::string>{});
    ASSERT_NE(panel.RemoteServer, nullptr) << "remote control is on";
    EXPECT_EQ(receiver.Read(2), "F3");
    TRemoteClient client(panel.RemoteServer->Port());
    EXPECT_EQ(client.Ask(c.beyond, 8), "RPRT -1\n");
    EXPECT_EQ(client.Ask(c.farthest, 7), "RPRT 0\n");
    EXPECT_EQ(receiver.Read(4), "F4F4");
    Stop();
  }
}

}  // namespace
