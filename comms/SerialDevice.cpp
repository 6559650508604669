#include "comms/SerialDevice.h"

#include <cerrno>

namespace comms {

int GetOverlappedResult(const TOverlapped& op, uint32_t& count) {
  if (!op.Event->IsSet()) return EINPROGRESS;
  count = op.Count;
  return op.Error;
}

}  // namespace comms
