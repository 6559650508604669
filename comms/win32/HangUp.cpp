// The failures that say the line has gone: the device then lets its file go at once, so that
// the system can remove the vanished device and give a re-plugged adapter its old port name.
#include "comms/win32/HangUp.h"

namespace comms {

bool win32::IsLineGone(int error) {
  return error == ERROR_NOT_READY || error == ERROR_INVALID_HANDLE || error == ERROR_BAD_COMMAND ||
         error == ERROR_DEVICE_NOT_CONNECTED;
}

bool win32::EndsTheLine(DWORD error, bool isWait, bool waitCancelled) {
  if (isWait && error == ERROR_OPERATION_ABORTED) return !waitCancelled;
  return IsLineGone(static_cast<int>(error));
}

}  // namespace comms
