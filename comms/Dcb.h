#pragma once

#include <cstdint>

#include "comms/ComTypes.h"

namespace comms {

// The device control block: the line settings in the layout and with the meaning of the
// Win32 DCB, which every device implementation translates to its own terms.
struct TDcb {
  uint32_t DCBlength;
  uint32_t BaudRate;
  uint32_t Flags;
  uint16_t wReserved;
  uint16_t XonLim;
  uint16_t XoffLim;
  uint8_t ByteSize;
  uint8_t Parity;
  uint8_t StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  uint16_t wReserved1;
};
static_assert(sizeof(TDcb) == 28);

// Bits and fields of TDcb::Flags.
constexpr uint32_t kDcbBinary = 0x0001;
constexpr uint32_t kDcbParity = 0x0002;
constexpr uint32_t kDcbOutxCtsFlow = 0x0004;
constexpr uint32_t kDcbOutxDsrFlow = 0x0008;
constexpr uint32_t kDcbDtrControlShift = 4;
constexpr uint32_t kDcbDtrControlMask = 0x0030;
constexpr uint32_t kDcbDsrSensitivity = 0x0040;
constexpr uint32_t kDcbTxContinueOnXoff = 0x0080;
constexpr uint32_t kDcbOutX = 0x0100;
constexpr uint32_t kDcbInX = 0x0200;
constexpr uint32_t kDcbErrorChar = 0x0400;
constexpr uint32_t kDcbNull = 0x0800;
constexpr uint32_t kDcbRtsControlShift = 12;
constexpr uint32_t kDcbRtsControlMask = 0x3000;
constexpr uint32_t kDcbAbortOnError = 0x4000;

uint32_t BaudRateValue(TBaudRate rate);

// The DTR and RTS control fields of a control block, as the flow settings name them.
TDtrFlowControl DtrControl(const TDcb& dcb);
TRtsFlowControl RtsControl(const TDcb& dcb);

// Built from all-zero bytes, never from a device's current state.
TDcb BuildDcb(TBaudRate baudRate, TParity parity, TStopBits stopBits, uint8_t dataBits,
              const TFlowControl& flowControl, int32_t writeBufSize);

}  // namespace comms
