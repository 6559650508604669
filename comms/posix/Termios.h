#pragma once

#include <termios.h>

#include "comms/Dcb.h"

namespace comms::posix {

// The termios that gives the line of the control block: raw bytes, receiver on, modem
// status lines ignored for hang-up. Answers 0, or EINVAL for a setting that termios cannot
// express exactly (1.5 stop bits, DSR or DTR handshake, CTS output flow without RTS
// handshake or the reverse, no speed, ...): the line must never run with a setting other
// than the one asked for. A speed without a termios constant is carried as B38400, and
// SetLineSpeed then sets the exact rate.
int TermiosFromDcb(const TDcb& dcb, termios& line);

// Whether the device kept every line setting that was asked for, apart from the speed, which
// GetLineSpeed reads exactly.
bool SameLineSettings(const termios& wanted, const termios& actual);

}  // namespace comms::posix
