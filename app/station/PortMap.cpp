/*
 * Looks up a port's entry in the settings, with the platform's default path as the fallback.
 */
#include "app/station/PortMap.h"

#include "app/station/SettingsKey.h"
#include "comms/SerialDevice.h"
#include "platform/SettingsStore.h"

std::string MappedDevicePath(comms::TPortType port) {
  return platform::OpenSettingsStore(kSettingsKey)
      ->ReadString("Ports", comms::PortName(port), comms::DefaultDevicePath(port));
}
