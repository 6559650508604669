// Start-up step 2 and the first shut-down step: the window's place and size and the chosen
// port, kept from one run to the next.
#include "app/Form1.h"
#include "app/SettingsKey.h"
#include "platform/SettingsStore.h"
#include "ui/RadioGroup.h"

namespace {

constexpr const char* kSection = "Formular";
constexpr int kMinWidthTwoBanks = 522;
constexpr int kMinWidthOneBank = 400;
constexpr int kMinHeight = 512;

}  // namespace

void TForm1::RestoreSettings(bool secondBank) {
  const auto store = platform::OpenSettingsStore(kSettingsKey);
  move(x(), store->ReadInteger(kSection, "Top", y()));
  move(store->ReadInteger(kSection, "Left", x()), y());
  resize(store->ReadInteger(kSection, "Width", width()), height());
  const int minWidth = secondBank ? kMinWidthTwoBanks : kMinWidthOneBank;
  if (width() < minWidth) resize(minWidth, height());
  resize(width(), store->ReadInteger(kSection, "Height", height()));
  if (height() < kMinHeight) resize(width(), kMinHeight);
  PortyRG->SetItemIndex(store->ReadInteger(kSection, "port", 0));
}

void TForm1::SaveSettings() {
  const auto store = platform::OpenSettingsStore(kSettingsKey);
  store->WriteInteger(kSection, "Top", y());
  store->WriteInteger(kSection, "Left", x());
  store->WriteInteger(kSection, "Width", width());
  store->WriteInteger(kSection, "Height", height());
  store->WriteInteger(kSection, "port", PortyRG->ItemIndex());
}
