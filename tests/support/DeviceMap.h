#pragma once

#include <map>
#include <string>
#include <utility>

#include "comms/ComPort.h"
#include "comms/SerialDevice.h"

// Points ports at device paths for a test or a benchmark; a port without an entry opens the
// platform's own device.
class TDeviceMap {
 public:
  void Map(comms::TPortType port, std::string path) { paths_[port] = std::move(path); }
  // Makes port open its devices through this map, whose lifetime must cover the port's opens.
  void Attach(comms::TComPort& port) {
    port.SetDevicePaths([this](comms::TPortType which) {
      const auto found = paths_.find(which);
      return found != paths_.end() ? found->second : comms::DefaultDevicePath(which);
    });
  }

 private:
  std::map<comms::TPortType, std::string> paths_;
};
