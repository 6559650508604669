/*
 * Turns the port's enumerated settings into a control block and reads the DTR and RTS fields back
 * out of its flag word. BuildDcb packs these choices by ordinal, and DtrControl and RtsControl
 * undo that by mask and shift, so the order of the enumerations is part of the device format.
 */
#include "comms/Dcb.h"

#include <array>

namespace comms {

uint32_t BaudRateValue(TBaudRate rate) {
  static constexpr std::array<uint32_t, 13> kBaud = {110,   300,   600,   1200,  2400,  4800,  9600,
                                                     14400, 19200, 38400, 56000, 57600, 115200};
  // A rate past br115200 makes at throw std::out_of_range.
  return kBaud.at(rate);
}

TDtrFlowControl DtrControl(const TDcb& dcb) {
  return static_cast<TDtrFlowControl>((dcb.Flags & kDcbDtrControlMask) >> kDcbDtrControlShift);
}

TRtsFlowControl RtsControl(const TDcb& dcb) {
  return static_cast<TRtsFlowControl>((dcb.Flags & kDcbRtsControlMask) >> kDcbRtsControlShift);
}

TDcb BuildDcb(TBaudRate baudRate, TParity parity, TStopBits stopBits, uint8_t dataBits,
              const TFlowControl& flowControl, int32_t writeBufSize) {
  TDcb dcb{};
  dcb.DCBlength = sizeof(TDcb);
  dcb.BaudRate = BaudRateValue(baudRate);
  uint32_t flags = kDcbBinary | kDcbNull;
  if (parity != prNone) flags |= kDcbParity;
  if (flowControl.OutCtsFlow) flags |= kDcbOutxCtsFlow;
  if (flowControl.OutDsrFlow) flags |= kDcbOutxDsrFlow;
  // No mask is applied, so the ordinal must fit two bits: dtrHandshake, 2, becomes 0x20.
  flags |= static_cast<uint32_t>(flowControl.ControlDtr) << kDcbDtrControlShift;
  if (flowControl.XonXoffOut) flags |= kDcbOutX;
  if (flowControl.XonXoffIn) flags |= kDcbInX;
  flags |= static_cast<uint32_t>(flowControl.ControlRts) << kDcbRtsControlShift;
  dcb.Flags = flags;
  dcb.XonLim = static_cast<uint16_t>(writeBufSize / 4);
  dcb.XoffLim = 1;
  dcb.ByteSize = dataBits;
  dcb.Parity = parity;
  dcb.StopBits = stopBits;
  dcb.XonChar = 17;
  dcb.XoffChar = 19;
  return dcb;
}

}  // namespace comms
