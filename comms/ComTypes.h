#pragma once

#include <cstdint>
#include <string>

#include "platform/Exception.h"

namespace comms {

// Each enumeration is stored in one byte; its ordinal indexes the tables of the port.
enum TBaudRate : uint8_t {
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200
};
enum TPortType : uint8_t { COM1, COM2, COM3, COM4 };
// The name of a port choice, "COM1" to "COM4": the key of its device in the settings and, on
// Windows, the system's own port.
inline std::string PortName(TPortType port) {
  return "COM" + std::to_string(port + 1);
}
enum TStopBits : uint8_t { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum TParity : uint8_t { prNone, prOdd, prEven, prMark, prSpace };
enum TDtrFlowControl : uint8_t { dtrDisable, dtrEnable, dtrHandshake };
enum TRtsFlowControl : uint8_t { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
enum TEvent : uint8_t {
  evRxChar,
  evTxEmpty,
  evRxFlag,
  evRing,
  evBreak,
  evCTS,
  evDSR,
  evError,
  evRLSD,
  evRx80Full
};

// A set of line events: bit n is the event with ordinal n.
using TEvents = uint16_t;
constexpr TEvents EventBit(TEvent event) {
  return static_cast<TEvents>(1u << event);
}
constexpr TEvents kAllEvents = 0x03FF;

// Time-outs in milliseconds, with the meaning of the communications time-out fields of the
// same names; -1 reaches the device as the all-ones pattern.
struct TComTimeouts {
  int32_t RdIntervalTO = -1;
  int32_t RdTotalTOMultiplier = 0;
  int32_t RdTotalTOConstant = 0;
  int32_t WrTotalTOMultiplier = 100;
  int32_t WrTotalTOConstant = 1000;
};

struct TFlowControl {
  bool OutCtsFlow = false;
  bool OutDsrFlow = false;
  TDtrFlowControl ControlDtr = dtrDisable;
  TRtsFlowControl ControlRts = rtsDisable;
  bool XonXoffOut = false;
  bool XonXoffIn = false;
};

// Failures of the port; each message is a fixed prefix followed by the system error code.
class EComPort : public platform::Exception {
 public:
  using platform::Exception::Exception;
};
class EComHandle : public EComPort {
 public:
  using EComPort::EComPort;
};
class EComState : public EComPort {
 public:
  using EComPort::EComPort;
};
class EComIO : public EComPort {
 public:
  using EComPort::EComPort;
};
class EComStatus : public EComPort {
 public:
  using EComPort::EComPort;
};
class EComPurge : public EComPort {
 public:
  using EComPort::EComPort;
};

}  // namespace comms
