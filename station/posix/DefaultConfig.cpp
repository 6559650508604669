#include "app/station/SettingsKey.h"
#include "platform/posix/ConfigFolders.h"
#include "station/Config.h"

namespace station {

// Beside the panel's own settings, in the base-directory rules' configuration folder.
std::filesystem::path DefaultConfigFile() {
  return platform::ConfigHome() / kSettingsKey / "Station.conf";
}

}  // namespace station
