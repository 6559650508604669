#pragma once

#include <ostream>
#include <string>

#include "comms/ComPort.h"

// One of the guest's serial lines: its device's name in /dev, which is also the name by which
// the host knows its far end, and the chip its driver programs.
struct TGuestLine {
  const char* name;
  const char* chip;  // "uart" (the 8250 driver's 16550) or "ftdi" (the USB adapter)
};

inline void PrintTo(const TGuestLine& line, std::ostream* out) {
  *out << line.name;
}

inline constexpr TGuestLine kUart{"ttyS1", "uart"};
inline constexpr TGuestLine kBreakUart{"ttyS2", "uart"};   // the host can send it a break
inline constexpr TGuestLine kCtsLowUart{"ttyS3", "uart"};  // CTS is low for good
inline constexpr TGuestLine kAdapter{"ttyUSB0", "ftdi"};

inline std::string DevicePath(const TGuestLine& line) {
  return std::string("/dev/") + line.name;
}

// Makes every choice of the port open the line's device.
inline void AttachTo(comms::TComPort& port, const TGuestLine& line) {
  port.SetDevicePaths([path = DevicePath(line)](comms::TPortType) { return path; });
}

// The wake-ups so far of every thread of this process but the calling one: how often the
// scheduler ran them (/proc/self/task/<id>/schedstat, its third figure).
long long OtherThreadsRuns();
