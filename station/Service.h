#pragma once

#include <QtGlobal>
#include <filesystem>
#include <memory>
#include <string>

#include "app/station/Station.h"
#include "station/Config.h"
#include "station/StateFile.h"

namespace remote {
class TServer;
}

namespace station {

// Exit statuses: a config the station cannot use (sysexits' EX_CONFIG, which the service
// does not restart on), and an address it cannot listen on.
inline constexpr int kExitConfig = 78;
inline constexpr int kExitCannotListen = 1;

// The headless station's life: it reads its config, listens for remote control, opens the
// receiver's line or looks for it until it is there, tunes the receiver to the channel it was
// on when it last stopped, re-reads its config on request and stops cleanly. Whatever a
// window would show in a message box goes to the log.
class TService {
 public:
  // The channel-label file is looked for beside the config file first, then in
  // programFolder, then where the panel looks for it.
  TService(std::filesystem::path configFile, std::filesystem::path programFolder, TStateFile state);
  ~TService();

  // Starts the station: 0 once it runs, else the exit status, with the reason logged. Nothing
  // is left half started: a station that cannot listen has not touched the line.
  int Start();
  // Re-reads the config: a changed Port, Listen, Tolerance or Allow takes effect, and what did
  // not change goes on undisturbed. A config that cannot be used is logged, and the one
  // running stays.
  void Reload();
  // Stops listening and closes the port, unsent output discarded.
  void Stop();

  const TStation& Station() const { return station_; }
  // The port remote control listens on; 0 while it does not.
  quint16 ListeningPort() const;

 private:
  void Listen(const TConfig& config);
  // Listens where fresh says instead, or where it listened before when it cannot.
  void Relisten(TConfig& fresh);
  void OpenPort();
  TChannel ChannelToRestore() const;
  std::string Summary() const;

  const std::filesystem::path configFile_;
  const std::filesystem::path programFolder_;
  const TStateFile state_;
  TStation station_;
  TConfig config_;
  // After the station, whose channels it serves.
  std::unique_ptr<remote::TServer> server_;
};

}  // namespace station
