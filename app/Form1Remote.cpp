// Remote control: the settings that switch it on, and the channel operations it uses.
#include <QPushButton>
#include <algorithm>

#include "app/Channel.h"
#include "app/ChannelCaption.h"
#include "app/Form1.h"
#include "app/SettingsKey.h"
#include "platform/SettingsStore.h"
#include "remote/ListenAddress.h"
#include "remote/Server.h"
#include "ui/ExceptionReport.h"

namespace {

constexpr const char* kRemoteSection = "Remote";
// Wide enough for a tracker's Doppler updates of a few kHz, narrower than the channel spacing.
constexpr std::int32_t kDefaultToleranceHz = 25000;

}  // namespace

void TForm1::StartRemoteControl() {
  const auto store = platform::OpenSettingsStore(kSettingsKey);
  const auto address = remote::ParseListenAddress(store->ReadString(kRemoteSection, "Listen", ""));
  if (!address) return;
  const std::int32_t toleranceHz =
      std::max(0, store->ReadTextOrNumber(kRemoteSection, "Tolerance", kDefaultToleranceHz));
  auto server = std::make_unique<remote::TServer>(*this, toleranceHz);
  server->Listen(*address);
  RemoteServer = std::move(server);
}

remote::TChannelFrequencies TForm1::ChannelFrequencies() const {
  const int channels = MBt[0]->isHidden() ? TChannel::kPerBank : TChannel::kCount;
  remote::TChannelFrequencies frequencies;
  for (int number = 0; number < channels; ++number) {
    frequencies.push_back(FrequencyHz(FrequencyText(ChannelButton(TChannel(number))->text())));
  }
  return frequencies;
}

bool TForm1::ChooseChannel(int channel) {
  bool chosen = false;
  ui::Guard([&] {
    Choose(TChannel(channel));
    chosen = true;
  });
  return chosen;
}
