#pragma once

#include <windows.h>

namespace comms::win32 {

// Whether a failed call says that the line itself has gone: the device was unplugged or its
// driver no longer answers. The codes are those a vanished USB adapter gives: not ready (21),
// an invalid handle or command (6, 22), a device no longer connected (1167).
bool IsLineGone(int error);

// Whether an operation that ended with error ends the line: a failure above, or a line-event
// wait aborted (995) that no caller cancelled, which is how the system ends a wait on a
// device that went away.
bool EndsTheLine(DWORD error, bool isWait, bool waitCancelled);

}  // namespace comms::win32
