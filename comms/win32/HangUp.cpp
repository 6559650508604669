// What the device does once its line has gone: it lets the file go at once, so that the
// system can remove the vanished device and give a re-plugged adapter its old port name.
#include "comms/win32/HangUp.h"

#include "comms/win32/Win32SerialDevice.h"

namespace comms {

bool win32::IsLineGone(int error) {
  return error == ERROR_NOT_READY || error == ERROR_INVALID_HANDLE || error == ERROR_BAD_COMMAND ||
         error == ERROR_DEVICE_NOT_CONNECTED;
}

bool win32::EndsTheLine(DWORD error, bool isWait, bool waitCancelled) {
  if (isWait && error == ERROR_OPERATION_ABORTED) return !waitCancelled;
  return IsLineGone(static_cast<int>(error));
}

// With the lock held. Closing the file ends what the system still holds of ours: those ends
// reach the completion thread as cancelled operations once the lock is let go.
void TWin32SerialDevice::HangUp(int error) {
  if (lostError_ != 0) return;
  lostError_ = error;
  EndQueued([](const TIoRecord&) { return true; });
  ::CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  lineLoss_.Report(error);
}

}  // namespace comms
