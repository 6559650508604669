#pragma once

#include <string>

#include "comms/ComTypes.h"

namespace comms {

// The device path of a COM port: the [Ports] entry of the settings file (COM1=/dev/ttyUSB0),
// else /dev/ttyS0../dev/ttyS3. The file is only read, never written.
std::string DevicePath(TPortType port);

}  // namespace comms
