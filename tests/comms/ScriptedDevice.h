#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "comms/ComPort.h"

namespace comms {

inline void EndOperation(TOverlapped& op, int error, uint32_t count) {
  op.Error = error;
  op.Count = count;
  SignalCompletion(op);
}

// A device whose answers the test chooses, for failures a pseudo-terminal cannot produce.
// The test keeps the shared state; the port owns the device.
struct TDeviceScript {
  // Answers of the calls: 0 succeeds, an errno value fails.
  int setupComm = 0, setCommState = 0, getCommTimeouts = 0, setCommTimeouts = 0, cancelIo = 0,
      purge = 0, clearCommError = 0;
  int write = 0;             // 0 finishes at once, kIoPending leaves it in progress
  int pendingEndsWith = -1;  // >= 0: a write left in progress ends at once with this error
  TCommTimeouts deviceTimeouts{11, 12, 13, 14, 15};

  // What the device saw.
  std::vector<std::string> calls;
  int32_t inQueue = 0, outQueue = 0;
  TDcb dcb{};
  TCommTimeouts timeouts{};
  std::vector<uint32_t> purges;
  std::vector<TOverlapped*> inProgress;
  bool closed = false;

  // Line events, shared with the event thread: guard them with `lock`.
  std::mutex lock;
  std::condition_variable changed;    // signalled when holdWaits is cleared
  bool holdWaits = false;             // each wait stays inside WaitCommEvent until cleared
  std::vector<std::string> sequence;  // CancelIo and Purge calls, in order
  int waitCommEvent = 0;              // an errno value refuses every wait at once
  std::deque<uint32_t> eventMasks;    // each wait takes the next; none left: it stays pending
  std::vector<uint32_t> commMasks;    // SetCommMask calls
  int waits = 0;                      // WaitCommEvent calls
  int statusReads = 0;                // ClearCommError calls
  uint32_t* pendingMask = nullptr;
  TOverlapped* pendingWait = nullptr;

  // The device sees the events of mask: a pending wait ends with them, or the next one does.
  void Feed(uint32_t mask) {
    std::lock_guard guard(lock);
    if (pendingWait == nullptr) {
      eventMasks.push_back(mask);
      return;
    }
    *pendingMask = mask;
    EndOperation(*std::exchange(pendingWait, nullptr), 0, 0);
    pendingMask = nullptr;
  }
  void ReleaseWaits() {
    {
      std::lock_guard guard(lock);
      holdWaits = false;
    }
    changed.notify_all();
  }
};

class TScriptedDevice : public TSerialDevice {
 public:
  explicit TScriptedDevice(std::shared_ptr<TDeviceScript> script) : s_(std::move(script)) {}
  ~TScriptedDevice() override { s_->closed = true; }

  int SetupComm(int32_t inQueue, int32_t outQueue) override {
    s_->calls.push_back("SetupComm");
    s_->inQueue = inQueue;
    s_->outQueue = outQueue;
    return s_->setupComm;
  }
  int SetCommState(const TDcb& dcb) override {
    s_->calls.push_back("SetCommState");
    s_->dcb = dcb;
    return s_->setCommState;
  }
  int GetCommTimeouts(TCommTimeouts& timeouts) override {
    s_->calls.push_back("GetCommTimeouts");
    timeouts = s_->deviceTimeouts;
    return s_->getCommTimeouts;
  }
  int SetCommTimeouts(const TCommTimeouts& timeouts) override {
    s_->calls.push_back("SetCommTimeouts");
    s_->timeouts = timeouts;
    return s_->setCommTimeouts;
  }
  int Write(const char*, uint32_t length, TOverlapped& op) override {
    op.Event->Reset();
    if (s_->write == 0) End(op, 0, length);
    if (s_->write == kIoPending) {
      if (s_->pendingEndsWith >= 0) {
        End(op, s_->pendingEndsWith, 0);
      } else {
        s_->inProgress.push_back(&op);
      }
    }
    return s_->write;
  }
  int CancelIo() override {
    {
      std::lock_guard guard(s_->lock);
      s_->sequence.push_back("CancelIo");
    }
    // Even a refused cancel lets the writes end: they run out of time on a real line.
    for (TOverlapped* op : s_->inProgress) End(*op, ECANCELED, 0);
    s_->inProgress.clear();
    return s_->cancelIo;
  }
  void CancelIoEx(TOverlapped& op) override {
    std::lock_guard guard(s_->lock);
    if (s_->pendingWait == &op) EndWait(0, ECANCELED);
  }
  int Purge(uint32_t flags) override {
    std::lock_guard guard(s_->lock);
    s_->purges.push_back(flags);
    s_->sequence.push_back("Purge " + std::to_string(flags));
    return s_->purge;
  }
  int ClearCommError(uint32_t& errors, int32_t& inQueue) override {
    std::lock_guard guard(s_->lock);
    ++s_->statusReads;
    errors = 0;
    inQueue = 42;
    return s_->clearCommError;
  }
  int SetCommMask(uint32_t mask) override {
    std::lock_guard guard(s_->lock);
    s_->commMasks.push_back(mask);
    if (s_->pendingWait != nullptr) EndWait(0, 0);
    return 0;
  }
  int WaitCommEvent(uint32_t& mask, TOverlapped& op) override {
    std::unique_lock guard(s_->lock);
    ++s_->waits;
    s_->changed.wait(guard, [this] { return !s_->holdWaits; });
    if (s_->waitCommEvent != 0) return s_->waitCommEvent;
    op.Event->Reset();
    if (!s_->eventMasks.empty()) {
      mask = s_->eventMasks.front();
      s_->eventMasks.pop_front();
      End(op, 0, 0);
      return 0;
    }
    s_->pendingMask = &mask;
    s_->pendingWait = &op;
    return kIoPending;
  }

 private:
  void EndWait(uint32_t mask, int error) {
    *s_->pendingMask = mask;
    End(*s_->pendingWait, error, 0);
    s_->pendingWait = nullptr;
    s_->pendingMask = nullptr;
  }
  static void End(TOverlapped& op, int error, uint32_t count) { EndOperation(op, error, count); }
  std::shared_ptr<TDeviceScript> s_;
};

inline TDeviceOpener ScriptedOpener(std::shared_ptr<TDeviceScript> script, int openError = 0) {
  return [script, openError](const std::string&, int& error) -> std::unique_ptr<TSerialDevice> {
    if (openError != 0) {
      error = openError;
      return nullptr;
    }
    return std::make_unique<TScriptedDevice>(script);
  };
}

}  // namespace comms
