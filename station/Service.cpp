#include "station/Service.h"

#include <system_error>

#include "app/station/Channels.h"
#include "platform/ApplicationException.h"
#include "remote/Server.h"
#include "station/Log.h"
#include "station/Readiness.h"

namespace station {
namespace {

// The channel the receiver is put on at the first start: the panel's.
constexpr TChannel kFirstChannel(3);

std::string AddressText(const QHostAddress& host, quint16 port) {
  const std::string text = host.toString().toStdString();
  return (host.protocol() == QAbstractSocket::IPv6Protocol ? "[" + text + "]" : text) + ":" +
         std::to_string(port);
}

}  // namespace

TService::TService(std::filesystem::path configFile, std::filesystem::path programFolder,
                   TStateFile state)
    : configFile_(std::move(configFile)),
      programFolder_(std::move(programFolder)),
      state_(std::move(state)) {
  // A channel that cannot be saved is told of, and stays written all the same.
  station_.OnSelected = [this](TChannel channel) {
    platform::Guard([&] { state_.Save(channel); });
  };
  station_.OnLineLost = [this] {
    Log(TLevel::kWarning,
        "The line of " + config_.port + " went away; looking for it once a second");
  };
  station_.OnLineFound = [this] { Log(TLevel::kInfo, "The line of " + config_.port + " is back"); };
}

TService::~TService() = default;

int TService::Start() {
  try {
    config_ = ReadConfig(configFile_);
  } catch (const EConfig& e) {
    Log(TLevel::kError, e.Message());
    return kExitConfig;
  }
  const std::filesystem::path labelFile =
      FindLabelFile({configFile_.parent_path(), programFolder_});
  if (!labelFile.empty()) station_.SetChannels(TChannels(labelFile));
  try {
    Listen(config_);
  } catch (const platform::Exception& e) {
    Log(TLevel::kError, e.Message());
    return kExitCannotListen;
  }
  OpenPort();
  platform::Guard([&] { station_.Tune(ChannelToRestore()); });
  const std::string summary = Summary();
  Log(TLevel::kInfo, summary);
  NotifyReady(summary);
  return 0;
}

void TService::Reload() {
  NotifyReloading();
  TConfig fresh;
  try {
    fresh = ReadConfig(configFile_);
  } catch (const EConfig& e) {
    Log(TLevel::kError, e.Message() + "; the running config stays");
    NotifyReady(Summary());
    return;
  }
  if (!server_ || fresh.listen != config_.listen || fresh.toleranceHz != config_.toleranceHz) {
    Relisten(fresh);
  } else if (fresh.allowText != config_.allowText) {
    server_->SetAllowList(fresh.allow);
  }
  const bool portChanged = fresh.port != config_.port;
  config_ = std::move(fresh);
  if (portChanged) {
    OpenPort();
    // The receiver on the new line is tuned as the one on the old line was.
    if (const auto tuned = station_.Tuned()) platform::Guard([&] { station_.Tune(*tuned); });
  }
  const std::string summary = Summary();
  Log(TLevel::kInfo, "Config re-read. " + summary);
  NotifyReady(summary);
}

void TService::Stop() {
  NotifyStopping();
  server_.reset();
  station_.ReconnectTimer.stop();
  station_.ComPort.Close();
}

quint16 TService::ListeningPort() const {
  return server_ ? server_->Port() : 0;
}

// The old server stops first, since the new address may share its port; when the new one
// cannot listen, remote control goes back to where it was. Clients of the old server are
// dropped: they spoke to an address that is no longer the station's.
void TService::Relisten(TConfig& fresh) {
  server_.reset();
  try {
    Listen(fresh);
    return;
  } catch (const platform::Exception& e) {
    Log(TLevel::kError, e.Message() + "; remote control stays on " +
                            AddressText(config_.listen.host, config_.listen.port));
  }
  fresh.listen = config_.listen;
  fresh.toleranceHz = config_.toleranceHz;
  try {
    Listen(fresh);
  } catch (const platform::Exception& e) {
    Log(TLevel::kError, e.Message());
  }
}

void TService::Listen(const TConfig& config) {
  auto server = std::make_unique<remote::TServer>(station_, config.toleranceHz);
  server->SetAllowList(config.allow);
  server->OnRefused = [](const std::string& text) { Log(TLevel::kWarning, text); };
  server->Listen(config.listen);
  server_ = std::move(server);
}

void TService::OpenPort() {
  station_.ComPort.SetDevicePaths([port = config_.port](comms::TPortType) { return port; });
  try {
    station_.ChangePort(std::nullopt);
  } catch (const comms::EComPort& e) {
    Log(TLevel::kError, platform::ReportText(e.Message()));
    Log(TLevel::kInfo, "Looking for " + config_.port + " once a second");
    station_.LookForLine();
  }
}

// The channel saved at the last change, when this station still offers it; else the first
// start's.
TChannel TService::ChannelToRestore() const {
  const auto saved = state_.Channel();
  return saved && saved->Number() < station_.Channels().Count() ? *saved : kFirstChannel;
}

// The port, the device it names now and where remote control listens.
std::string TService::Summary() const {
  std::error_code error;
  const std::filesystem::path device = std::filesystem::canonical(config_.port, error);
  const std::string remote =
      server_ ? "remote control listening on " + AddressText(config_.listen.host, ListeningPort()) +
                    " for " + (config_.allowText.empty() ? "loopback clients" : config_.allowText)
              : "remote control not listening";
  return "Port " + config_.port + " (device " + (error ? "not present" : device.string()) + "), " +
         remote;
}

}  // namespace station
