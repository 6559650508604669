// Saved settings that only the registry can hold: values of a type other than text.
#include <windows.h>

#include <QLabel>

#include "app/SettingsKey.h"
#include "knob/Knob.h"
#include "platform/win32/WideText.h"
#include "tests/app/PanelFixture.h"

namespace {

void StoreNumber(const char* name, DWORD number) {
  const std::wstring subkey = platform::Widen(std::string(kSettingsKey) + "\\Formular");
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, subkey.c_str(), platform::Widen(name).c_str(),
                            REG_DWORD, &number, sizeof number),
            ERROR_SUCCESS);
}

// Start-up ends at the value (the report adds no full stop after a quote): the window keeps its
// designed bounds, and neither the port is opened nor a channel selected.
TEST_F(PanelTest, AValueOfAnotherTypeIsReportedAndTheWindowOpensAsDesigned) {
  StoreFormular("Left=30\nWidth=600\n");
  StoreNumber("Top", 40);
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
  StoreNumber("Height", 700);
  TForm1& panel = Start();
  EXPECT_EQ(Reports(), std::vector<std::string>{"Invalid data type for 'Height'"});
  EXPECT_EQ(QRect(panel.pos(), panel.size()), QRect(30, 40, 600, 512));
  EXPECT_FALSE(panel.ComPort.Connected());
}

}  // namespace
