#include "comms/SerialDevice.h"

namespace comms {

int GetOverlappedResult(const TOverlapped& op, uint32_t& count) {
  if (!op.Event->IsSet()) return kErrorIncomplete;
  count = op.Count;
  return op.Error;
}

}  // namespace comms
