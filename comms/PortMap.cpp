/*
 * Looks up a port's device, adding one to the ordinal for the key but not the fallback: 2 gives
 * COM3 and /dev/ttyS2.
 */
#include "comms/PortMap.h"

#include "platform/IniFile.h"
#include "platform/SettingsStore.h"

namespace comms {

std::string DevicePath(TPortType port) {
  const std::string name = "COM" + std::to_string(port + 1);
  const std::string fallback = "/dev/ttyS" + std::to_string(static_cast<int>(port));
  return platform::TIniFile(platform::SettingsFilePath()).ReadString("Ports", name, fallback);
}

}  // namespace comms
