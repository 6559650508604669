#include "comms/posix/Termios.h"

#include <cerrno>

namespace comms::posix {
namespace {

constexpr tcflag_t kLineBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr tcflag_t kInputBits = IXON | IXOFF | INPCK;

// The rates with a termios constant. Any other rate is carried here as B38400, a rate every
// device takes, and set exactly afterwards (SetLineSpeed).
speed_t SpeedOf(uint32_t baud) {
  struct TSpeed {
    uint32_t baud;
    speed_t speed;
  };
  static constexpr TSpeed kSpeeds[] = {{110, B110},     {300, B300},      {600, B600},
                                       {1200, B1200},   {2400, B2400},    {4800, B4800},
                                       {9600, B9600},   {19200, B19200},  {38400, B38400},
                                       {57600, B57600}, {115200, B115200}};
  for (const TSpeed& entry : kSpeeds) {
    if (entry.baud == baud) return entry.speed;
  }
  return B38400;
}

bool CharacterSize(uint8_t byteSize, tcflag_t& bits) {
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  if (byteSize < 5 || byteSize > 8) return false;
  bits = kSizes[byteSize - 5];
  return true;
}

bool ParityBits(uint8_t parity, tcflag_t& bits) {
  static constexpr tcflag_t kParity[] = {0, PARENB | PARODD, PARENB, PARENB | PARODD | CMSPAR,
                                         PARENB | CMSPAR};
  if (parity > 4) return false;
  bits = kParity[parity];
  return true;
}

// Two stop bits at five data bits come out of a UART as 1.5, and 1.5 cannot be asked for.
bool StopBitsBits(uint8_t stopBits, uint8_t byteSize, tcflag_t& bits) {
  if (stopBits == 0) {
    bits = 0;
    return true;
  }
  if (stopBits == 2 && byteSize != 5) {
    bits = CSTOPB;
    return true;
  }
  return false;
}

// termios has one switch for RTS/CTS handshake in both directions and none for DSR or DTR.
bool FlowBits(const TDcb& dcb, tcflag_t& bits) {
  const bool ctsOut = (dcb.Flags & kDcbOutxCtsFlow) != 0;
  const bool handshake = RtsControl(dcb) == rtsHandshake;
  if ((dcb.Flags & kDcbOutxDsrFlow) != 0 || DtrControl(dcb) == dtrHandshake ||
      ctsOut != handshake) {
    return false;
  }
  bits = handshake ? CRTSCTS : 0;
  return true;
}

}  // namespace

int TermiosFromDcb(const TDcb& dcb, termios& line) {
  line = termios{};
  tcflag_t size = 0;
  tcflag_t parity = 0;
  tcflag_t stop = 0;
  tcflag_t flow = 0;
  if (dcb.BaudRate == 0 || !CharacterSize(dcb.ByteSize, size) || !ParityBits(dcb.Parity, parity) ||
      !StopBitsBits(dcb.StopBits, dcb.ByteSize, stop) || !FlowBits(dcb, flow)) {
    return EINVAL;
  }
  line.c_cflag = CREAD | CLOCAL | HUPCL | size | parity | stop | flow;
  if ((dcb.Flags & kDcbParity) != 0) line.c_iflag |= INPCK;
  if ((dcb.Flags & kDcbOutX) != 0) line.c_iflag |= IXON;
  if ((dcb.Flags & kDcbInX) != 0) line.c_iflag |= IXOFF;
  line.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  line.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  cfsetispeed(&line, SpeedOf(dcb.BaudRate));
  cfsetospeed(&line, SpeedOf(dcb.BaudRate));
  return 0;
}

bool SameLineSettings(const termios& wanted, const termios& actual) {
  return (wanted.c_cflag & kLineBits) == (actual.c_cflag & kLineBits) &&
         (wanted.c_iflag & kInputBits) == (actual.c_iflag & kInputBits);
}

}  // namespace comms::posix
