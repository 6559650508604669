// Remote control: the settings that switch it on.
#include <algorithm>

#include "app/Form1.h"
#include "app/station/SettingsKey.h"
#include "platform/SettingsStore.h"
#include "remote/ChannelMatch.h"
#include "remote/ListenAddress.h"
#include "remote/Server.h"

namespace {

constexpr const char* kRemoteSection = "Remote";

}  // namespace

void TForm1::StartRemoteControl() {
  const auto store = platform::OpenSettingsStore(kSettingsKey);
  const auto address = remote::ParseListenAddress(store->ReadString(kRemoteSection, "Listen", ""));
  // Without a listen address that parses, no server is made and RemoteServer stays empty.
  if (!address) return;
  // A negative stored tolerance counts as none: -50 gives max(0, -50) = 0.
  const std::int32_t toleranceHz = std::max(
      0, store->ReadTextOrNumber(kRemoteSection, "Tolerance", remote::kDefaultToleranceHz));
  auto server = std::make_unique<remote::TServer>(Station, toleranceHz);
  server->SetAllowList(remote::TAllowList::Parse(store->ReadString(kRemoteSection, "Allow", "")));
  server->Listen(*address);
  // Handed over only after Listen returns: if it throws, the local server is destroyed and
  // RemoteServer stays empty.
  RemoteServer = std::move(server);
}
