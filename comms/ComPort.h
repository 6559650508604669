#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "comms/ComTypes.h"
#include "comms/GenAlg.h"
#include "comms/SerialDevice.h"

namespace comms {

class TComPort;
class TComThread;

using TRxCharEvent = std::function<void(TComPort* Sender, int32_t InQue)>;
using TNotifyEvent = std::function<void(TComPort* Sender)>;

// A handler property of the port, assigned, tested and called like the callback it holds.
// Assigning it tells the port which line events have a handler, so that the event thread
// never asks the main thread to run nothing and starts asking as soon as there is something.
template <typename Callback>
class THandler {
 public:
  // flag: the device's event flag whose handler this is; 0 for OnOpen and OnClose.
  THandler(TComPort& port, uint32_t flag) : port_(port), flag_(flag) {}
  THandler(const THandler&) = delete;
  THandler& operator=(const THandler&) = delete;
  THandler& operator=(Callback callback);

  explicit operator bool() const { return static_cast<bool>(callback_); }
  template <typename... Args>
  void operator()(Args&&... args) const {
    callback_(std::forward<Args>(args)...);
  }

 private:
  TComPort& port_;
  const uint32_t flag_;
  Callback callback_;
};
using TRxCharHandler = THandler<TRxCharEvent>;
using TNotifyHandler = THandler<TNotifyEvent>;

// Opens the device at a path; on failure answers nullptr and sets error to the platform's code.
using TDeviceOpener =
    std::function<std::unique_ptr<TSerialDevice>(const std::string& path, int& error)>;
// The device path that Open uses for a port.
using TDevicePaths = std::function<std::string(TPortType port)>;

// One serial port: line settings kept as properties and applied at the next Open, writes
// that never block their caller, and line events reported on the main thread.
class TComPort {
 public:
  TComPort();
  // For a device other than the platform's serial device.
  explicit TComPort(TDeviceOpener opener);
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;
  ~TComPort();

  TBaudRate BaudRate() const { return baudRate_; }
  void SetBaudRate(TBaudRate value) { baudRate_ = value; }
  TPortType Port() const { return port_; }
  void SetPort(TPortType value) { port_ = value; }
  TParity Parity() const { return parity_; }
  void SetParity(TParity value) { parity_ = value; }
  TStopBits StopBits() const { return stopBits_; }
  void SetStopBits(TStopBits value) { stopBits_ = value; }
  uint8_t DataBits() const { return dataBits_; }
  void SetDataBits(uint8_t value);  // kept within 5..8
  TEvents Events() const { return events_; }
  void SetEvents(TEvents value) { events_ = value; }
  int32_t WriteBufSize() const { return writeBufSize_; }
  void SetWriteBufSize(int32_t value) { writeBufSize_ = value; }
  int32_t ReadBufSize() const { return readBufSize_; }
  void SetReadBufSize(int32_t value) { readBufSize_ = value; }
  TFlowControl& FlowControl() { return flowControl_; }
  const TFlowControl& FlowControl() const { return flowControl_; }
  void SetFlowControl(const TFlowControl& value) { flowControl_ = value; }
  TComTimeouts& Timeouts() { return timeouts_; }
  const TComTimeouts& Timeouts() const { return timeouts_; }
  void SetTimeouts(const TComTimeouts& value) { timeouts_ = value; }

  void Open();
  void Close();
  bool Connected() const { return connected_; }
  // Whether the line of the open port has gone away (OnLineLost has been told); the port
  // stays connected, and its operations fail, until it is closed.
  bool LineLost() const { return lineLost_; }

  // Bytes written, or -1 when the write goes on in the background (wait = false).
  int32_t WriteStr(const std::string& text, bool wait);
  // Waits for the most recent recorded write: its byte count, or -2 when none is recorded.
  int32_t WaitForLastIO();
  void AbortAllIO();
  bool IsPending() const { return !pendingWrites_.IsEmpty(); }
  void PurgeIn();
  void PurgeOut();
  int32_t InQue();
  std::string PortName() const;
  // Where each port's device is; the platform's own devices unless the program maps them.
  void SetDevicePaths(TDevicePaths paths) { devicePaths_ = std::move(paths); }

  TRxCharHandler OnRxChar{*this, kEvRxChar};
  TNotifyHandler OnTxEmpty{*this, kEvTxEmpty}, OnBreak{*this, kEvBreak}, OnRing{*this, kEvRing},
      OnCTS{*this, kEvCts}, OnDSR{*this, kEvDsr}, OnRLSD{*this, kEvRlsd}, OnError{*this, kEvErr},
      OnRxFlag{*this, kEvRxFlag}, OnOpen{*this, 0}, OnClose{*this, 0},
      OnRx80Full{*this, kEvRx80Full};
  // On the main thread, once per open, when the line goes away under the open port (a USB
  // adapter pulled, the far end hung up). The device has been let go by then; what to do
  // next (close, look for the line again) is the user's choice.
  TNotifyHandler OnLineLost{*this, 0};

 private:
  template <typename Callback>
  friend class THandler;

  // One write not yet waited for, or a run of them that ended alike; defined beside WriteStr.
  struct TPendingWrite;
  // The records of writes not yet waited for, the most recent on top, and their owner. The
  // stack holds them as untyped pointers and owns none; a record turns into its pointer and
  // back here only. A record still held when the port goes is freed after the device, whose
  // end has ended every write of the device.
  //
  // A caller that never waits for its writes (the panel is one) would leave a record of each
  // until the port closes. Instead, once the most recent writes have ended, each push folds
  // them into the record below while they ended alike (the same byte count and error): no
  // wait can tell such writes apart, so one record stands for the run. A port written often
  // and never waited for then holds a record for each write still in progress and one for
  // each change of outcome among the ended ones, not one for every write it made.
  class TPendingWrites {
   public:
    TPendingWrites() = default;
    TPendingWrites(const TPendingWrites&) = delete;
    TPendingWrites& operator=(const TPendingWrites&) = delete;
    ~TPendingWrites();

    void Push(std::unique_ptr<TPendingWrite> record);
    std::unique_ptr<TPendingWrite> Pop();  // the most recent record, with the run it stands for
    bool IsEmpty() const { return stack_.IsEmpty(); }

   private:
    void Put(std::unique_ptr<TPendingWrite> record);
    void FoldEnded();

    TStack stack_;
  };

  // On the main thread, when a handler property changes.
  void HandlerAssigned(uint32_t flag, bool assigned);
  // Whether a handler of this port runs now, called by the event thread.
  bool InOwnDispatch() const;
  // On the main thread, for the event thread: runs the handlers of the device flags in events.
  void DispatchEvents(uint32_t events);
  // On the event thread as it stops: purges both buffers.
  void PurgeAsClosing();

  void OpenDevice();
  void ApplySettings();
  void DropUnsentOutput();
  void CloseDevice();
  void Purge(uint32_t flags);
  void ReleaseTopRecord();
  void WatchLine();
  void LineWentAway();

  TDeviceOpener opener_;
  TDevicePaths devicePaths_;
  // Declared before the device, so that it outlives it: the device reads and writes the
  // records until it has ended their writes.
  TPendingWrites pendingWrites_;
  std::unique_ptr<TSerialDevice> device_;    // none while closed
  std::unique_ptr<TComThread> eventThread_;  // while open with events selected
  // The device flags that have a handler; read by the event thread.
  std::atomic<uint32_t> handledFlags_{0};
  bool connected_ = false;
  bool lineLost_ = false;
  // This open's identity for the device's loss report, which travels to the main thread on
  // its own and may arrive after the port was closed or reopened: a report whose open has
  // ended finds it empty.
  std::shared_ptr<TComPort*> openSession_;

  TBaudRate baudRate_ = br9600;
  TPortType port_ = COM1;
  TParity parity_ = prNone;
  TStopBits stopBits_ = sbOneStopBit;
  uint8_t dataBits_ = 8;
  TEvents events_ = kAllEvents;
  int32_t writeBufSize_ = 1024;
  int32_t readBufSize_ = 1024;
  TFlowControl flowControl_;
  TComTimeouts timeouts_;
};

template <typename Callback>
THandler<Callback>& THandler<Callback>::operator=(Callback callback) {
  callback_ = std::move(callback);
  port_.HandlerAssigned(flag_, static_cast<bool>(callback_));
  return *this;
}

}  // namespace comms
