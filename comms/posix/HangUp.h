#pragma once

namespace comms::posix {

// Whether a failed read or write says that the line itself has gone: the far end of a
// terminal hung up, or the device under it was unplugged.
bool IsLineGone(int error);

}  // namespace comms::posix
