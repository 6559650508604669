// orvento-station: the receiver's line and remote control without a window, for a machine
// without a screen; usually started by its systemd service.
#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/MainThreadRequests.h"
#include "platform/ApplicationException.h"
#include "station/Config.h"
#include "station/Log.h"
#include "station/Service.h"
#include "station/Signals.h"

namespace {

// sysexits' EX_USAGE: the command line was wrong.
constexpr int kExitUsage = 64;

constexpr const char* kUsage =
    "Usage: orvento-station [--config FILE]\n"
    "Tunes the receiver on a serial line and serves remote control (the rigctld protocol)\n"
    "without a window. Without --config it reads $XDG_CONFIG_HOME/Orvento/Station.conf.\n";

// The config file the command line names; none when the command line is wrong.
std::optional<std::filesystem::path> ConfigFileOf(int argc, char** argv) {
  if (argc == 1) return station::DefaultConfigFile();
  const std::string_view option = argv[1];
  if (argc == 3 && option == "--config") return std::filesystem::path(argv[2]);
  if (argc == 2 && option.starts_with("--config=")) {
    return std::filesystem::path(option.substr(option.find('=') + 1));
  }
  return std::nullopt;
}

void LogError(std::exception_ptr error) {
  station::Log(station::TLevel::kError, platform::ReportText(platform::ExceptionMessage(error)));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    station::TSignals::HoldBack();
    // Qt's own event loop rather than GLib's: the station needs nothing of GLib's, and this one
    // costs less memory and time.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication application(argc, argv);
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    const auto configFile = ConfigFileOf(argc, argv);
    if (!configFile) {
      std::fputs(kUsage, stderr);
      return kExitUsage;
    }
    core::ServeMainThreadRequests(LogError);
    station::TService service(*configFile, QCoreApplication::applicationDirPath().toStdU16String(),
                              station::TStateFile());
    if (const int status = service.Start()) return status;
    const station::TSignals requests(
        [&] {
          service.Stop();
          QCoreApplication::exit(0);
        },
        [&] { service.Reload(); });
    return QCoreApplication::exec();
  } catch (...) {
    LogError(std::current_exception());
    return 1;
  }
}
