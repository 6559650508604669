#pragma once

#include <string>

#include "comms/ComTypes.h"

// The device a port choice opens: the "Ports" subkey of the program's settings maps COM1..COM4
// to any device (COM1=/dev/ttyUSB0 on Linux, COM1=COM12 on Windows); a port without an entry is
// the platform's own. The settings are only read here, never written.
std::string MappedDevicePath(comms::TPortType port);
