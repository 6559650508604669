#include "comms/SerialDevice.h"

namespace comms {

int GetOverlappedResult(const TOverlapped& op, uint32_t& count) {
  if (!op.Event->IsSet()) return kErrorIncomplete;
  count = op.Count;
  return op.Error;
}

void SignalCompletion(TOverlapped& op) {
  // Read first: a block without a sink may be gone once its event is set.
  TCompletionSink* const sink = op.Sink;
  op.Event->Set();
  if (sink != nullptr) sink->Completed(op);
}

}  // namespace comms
