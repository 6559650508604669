/*
 * Reads a port's device path from the settings, else takes the default.
 */
#include "app/PortMap.h"

#include "app/SettingsKey.h"
#include "comms/SerialDevice.h"
#include "platform/SettingsStore.h"

std::string MappedDevicePath(comms::TPortType port) {
  // Port 0 is stored as COM1.
  const std::string name = "COM" + std::to_string(port + 1);
  return platform::OpenSettingsStore(kSettingsKey)
      ->ReadString("Ports", name, comms::DefaultDevicePath(port));
}
