#include "comms/posix/PosixSerialDevice.h"

#include <fcntl.h>
#include <linux/major.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "comms/posix/ExclusiveOpen.h"
#include "comms/posix/HangUp.h"
#include "comms/posix/LineCounters.h"
#include "comms/posix/LineSpeed.h"
#include "comms/posix/Termios.h"
#include "comms/posix/TxDrain.h"

namespace comms {
namespace {

using std::chrono::milliseconds;

// The longest write time-out honoured; longer ones behave as "no time-out".
constexpr uint64_t kLongestTimeoutMs = uint64_t{1} << 40;

// A modem-control request that a device without modem lines (a pseudo-terminal) refuses
// with ENOTTY is no failure: there is no line to drive.
int ModemLines(int fd, unsigned long request, int lines) {
  if (lines == 0 || ::ioctl(fd, request, &lines) == 0 || errno == ENOTTY) return 0;
  return errno;
}

void SignalAll(std::vector<TOverlapped*>& ops) {
  for (TOverlapped* op : ops) SignalCompletion(*op);
  ops.clear();
}

// Hands bytes to the kernel until it takes no more; answers 0 (the rest, if any, must wait
// for room) or the errno value of a failed write.
int Transfer(int fd, const char* data, uint32_t length, uint32_t& done) {
  while (done < length) {
    const ssize_t written = ::write(fd, data + done, length - done);
    if (written > 0) {
      done += static_cast<uint32_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno != EAGAIN) {
      return errno;
    } else {
      return 0;
    }
  }
  return 0;
}

}  // namespace

const int kErrorNoDevice = EBADF;
const int kErrorIncomplete = EINPROGRESS;

std::string DefaultDevicePath(TPortType port) {
  return "/dev/ttyS" + std::to_string(static_cast<int>(port));
}

namespace {

// The peer of a pseudo-terminal (a simulator, a test) keeps its own end of the line open, as a
// receiver's driver would: such a line is no shared hardware, so its openers are not checked.
bool IsPseudoTerminal(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && major(info.st_rdev) >= UNIX98_PTY_SLAVE_MAJOR &&
         major(info.st_rdev) < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
}

}  // namespace

// Exclusive use against other programs: the system's conventional line lock, which terminal
// programs and dialers honour; a refusal when another process already holds a real line open;
// TIOCEXCL against later openers; and an advisory lock, which also keeps out a later opener
// running as root, whom TIOCEXCL lets through.
std::unique_ptr<TSerialDevice> OpenSerialDevice(const std::string& path, int& error) {
  posix::TLineLock lock;
  if (const int locked = lock.Take(path); locked != 0) {
    error = locked;
    return nullptr;
  }
  // Looked for before the open, which raises DTR and RTS: the look through /proc takes tens of
  // milliseconds on a busy system, and the lines would stay raised meanwhile.
  const bool othersHaveOpen = !IsPseudoTerminal(path) && posix::OthersHaveOpen(path);
  platform::TUniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) {
    error = errno;
    return nullptr;
  }
  if (!::isatty(fd.Get())) {
    error = ENOTTY;
    return nullptr;
  }
  if (othersHaveOpen) {
    error = EBUSY;
    return nullptr;
  }
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? EBUSY : errno;
    return nullptr;
  }
  if (::ioctl(fd.Get(), TIOCEXCL) != 0) {
    error = errno;
    return nullptr;
  }
  platform::TUniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.Valid()) {
    error = errno;
    ::ioctl(fd.Get(), TIOCNXCL);
    return nullptr;
  }
  return std::unique_ptr<TSerialDevice>(
      new TPosixSerialDevice(std::move(lock), std::move(fd), std::move(wake)));
}

TPosixSerialDevice::TPosixSerialDevice(posix::TLineLock lock, platform::TUniqueFd fd,
                                       platform::TUniqueFd wake)
    : lock_(std::move(lock)), fd_(std::move(fd)), wake_(std::move(wake)) {
  hasCounters_ = ::ioctl(fd_.Get(), TIOCGICOUNT, &counters_) == 0;
  io_ = std::thread(&TPosixSerialDevice::Run, this);
  if (hasCounters_) {
    modemWatch_ = std::make_unique<posix::TModemWatch>(fd_.Get(), [this] {
      std::lock_guard lock(mutex_);
      CheckCounters();
    });
  }
}

TPosixSerialDevice::~TPosixSerialDevice() {
  std::unique_ptr<posix::TModemWatch> watch;
  {
    std::lock_guard lock(mutex_);
    watch = std::move(modemWatch_);  // the I/O thread takes it when it lets the device go
  }
  watch.reset();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  Wake();
  io_.join();
  // Whoever still waits for an operation of this device must not wait for ever.
  EndWrites([](const TQueuedWrite&) { return true; }, ECANCELED);
  if (waitOp_ != nullptr) CompleteWait(0, ECANCELED);
  // The exclusive mark outlives us while another descriptor keeps the terminal open.
  if (fd_.Valid()) ::ioctl(fd_.Get(), TIOCNXCL);
}

int TPosixSerialDevice::SetupComm(int32_t inQueue, int32_t outQueue) {
  if (inQueue <= 0 || outQueue <= 0) return EINVAL;
  std::lock_guard lock(mutex_);
  if (lostError_ != 0) return lostError_;
  rxCapacity_ = static_cast<size_t>(inQueue);
  rxCount_ = std::min(rxCount_, rxCapacity_);
  return 0;
}

int TPosixSerialDevice::SetCommState(const TDcb& dcb) {
  termios wanted{};
  if (const int error = posix::TermiosFromDcb(dcb, wanted); error != 0) return error;
  std::lock_guard lock(mutex_);
  if (lostError_ != 0) return lostError_;
  termios actual{};
  if (::tcsetattr(fd_.Get(), TCSANOW, &wanted) != 0) return errno;
  if (const int error = posix::SetLineSpeed(fd_.Get(), dcb.BaudRate); error != 0) return error;
  uint32_t inSpeed = 0;
  uint32_t outSpeed = 0;
  if (const int error = posix::GetLineSpeed(fd_.Get(), inSpeed, outSpeed); error != 0) {
    return error;
  }
  if (::tcgetattr(fd_.Get(), &actual) != 0) return errno;
  if (!posix::SameLineSettings(wanted, actual) || !posix::SameSpeed(dcb.BaudRate, inSpeed) ||
      !posix::SameSpeed(dcb.BaudRate, outSpeed)) {
    return EINVAL;
  }
  baud_ = dcb.BaudRate;
  bitsPerChar_ = 1u + dcb.ByteSize + (dcb.Parity != 0 ? 1u : 0u) + (dcb.StopBits != 0 ? 2u : 1u);
  discardNul_ = (dcb.Flags & kDcbNull) != 0;
  return DriveModemLines(dcb);
}

// DTR and RTS as the control block says: a disabled line is dropped (the kernel raises both
// when the device opens, and a raised line can key a transmitter), an enabled one raised,
// RTS handshake is left to the kernel and RTS toggle is the UART's RS-485 mode.
int TPosixSerialDevice::DriveModemLines(const TDcb& dcb) {
  int lower = 0;
  int raise = 0;
  (DtrControl(dcb) == dtrDisable ? lower : raise) |= TIOCM_DTR;
  switch (RtsControl(dcb)) {
    case rtsDisable:
      lower |= TIOCM_RTS;
      break;
    case rtsEnable:
      raise |= TIOCM_RTS;
      break;
    case rtsToggle: {
      serial_rs485 rs485{};
      rs485.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
      if (::ioctl(fd_.Get(), TIOCSRS485, &rs485) != 0) return errno;
      break;
    }
    case rtsHandshake:
      break;
  }
  if (const int error = ModemLines(fd_.Get(), TIOCMBIC, lower); error != 0) return error;
  return ModemLines(fd_.Get(), TIOCMBIS, raise);
}

int TPosixSerialDevice::GetCommTimeouts(TCommTimeouts& timeouts) {
  std::lock_guard lock(mutex_);
  timeouts = timeouts_;
  return 0;
}

int TPosixSerialDevice::SetCommTimeouts(const TCommTimeouts& timeouts) {
  std::lock_guard lock(mutex_);
  timeouts_ = timeouts;
  return 0;
}

int TPosixSerialDevice::Write(const char* data, uint32_t length, TOverlapped& op) {
  std::lock_guard lock(mutex_);
  if (lostError_ != 0) return lostError_;
  op.Event->Reset();
  const auto now = TClock::now();
  if (!writes_.empty()) {
    writes_.push_back({data, length, 0, &op, std::this_thread::get_id(), {}});
    return kIoPending;
  }
  uint32_t done = 0;
  if (const int error = Transfer(fd_.Get(), data, length, done); error != 0) {
    if (posix::IsLineGone(error)) HangUp(error);
    return error;
  }
  if (done == length) {
    Complete(op, 0, length);
    txDrainPending_ = length > 0 || txDrainPending_;
    CheckTxEmpty(now);
    if (txDrainPending_) Wake();
    return 0;
  }
  writes_.push_back({data, length, done, &op, std::this_thread::get_id(), {}});
  StartHead(now);
  Wake();
  return kIoPending;
}

int TPosixSerialDevice::CancelIo() {
  std::lock_guard lock(mutex_);
  const auto self = std::this_thread::get_id();
  EndWrites([self](const TQueuedWrite& write) { return write.starter == self; }, ECANCELED);
  return 0;
}

void TPosixSerialDevice::CancelIoEx(TOverlapped& op) {
  std::lock_guard lock(mutex_);
  if (waitOp_ == &op) CompleteWait(0, ECANCELED);
  EndWrites([&op](const TQueuedWrite& write) { return write.op == &op; }, ECANCELED);
}

int TPosixSerialDevice::Purge(uint32_t flags) {
  std::lock_guard lock(mutex_);
  if (lostError_ != 0) return lostError_;
  if ((flags & kPurgeTxAbort) != 0) {
    EndWrites([](const TQueuedWrite&) { return true; }, ECANCELED);
  }
  if ((flags & kPurgeTxClear) != 0 && ::tcflush(fd_.Get(), TCOFLUSH) != 0) return errno;
  if ((flags & kPurgeRxClear) != 0) {
    if (::tcflush(fd_.Get(), TCIFLUSH) != 0) return errno;
    rxCount_ = 0;
  }
  return 0;
}

int TPosixSerialDevice::ClearCommError(uint32_t& errors, int32_t& inQueue) {
  std::lock_guard lock(mutex_);
  // Take in what the kernel holds, so the count does not lag behind the line.
  if (lostError_ == 0) {
    if (const int error = ReadInput(); error != 0) HangUp(error);
  }
  if (lostError_ != 0) return lostError_;
  errors = std::exchange(errors_, 0);
  inQueue = static_cast<int32_t>(rxCount_);
  return 0;
}

int TPosixSerialDevice::SetCommMask(uint32_t mask) {
  std::lock_guard lock(mutex_);
  commMask_ = mask;
  history_ = 0;
  if (waitOp_ != nullptr) CompleteWait(0, 0);
  return 0;
}

int TPosixSerialDevice::WaitCommEvent(uint32_t& mask, TOverlapped& op) {
  std::lock_guard lock(mutex_);
  if (lostError_ != 0) return lostError_;
  if (waitOp_ != nullptr || commMask_ == 0) return EINVAL;
  op.Event->Reset();
  if (history_ != 0) {
    mask = std::exchange(history_, 0);
    Complete(op, 0, 0);
    return 0;
  }
  waitMask_ = &mask;
  waitOp_ = &op;
  return kIoPending;
}

void TPosixSerialDevice::Run() {
  std::unique_lock lock(mutex_);
  std::vector<TOverlapped*> completed;
  for (;;) {
    if (lostError_ != 0 && fd_.Valid()) LetGo(lock);
    const bool stopping = stopping_;
    pollfd fds[2] = {{wake_.Get(), POLLIN, 0},
                     {fd_.Get(), static_cast<short>(POLLIN | (writes_.empty() ? 0 : POLLOUT)), 0}};
    const int timeout = PollTimeout(TClock::now());
    ioTurn_ = false;
    completed.swap(completed_);
    lock.unlock();
    SignalAll(completed);
    if (stopping) return;
    const int ready = ::poll(fds, 2, timeout);
    lock.lock();
    ioTurn_ = true;
    if (ready < 0) continue;
    if ((fds[0].revents & POLLIN) != 0) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t ignored = ::read(wake_.Get(), &count, sizeof count);
    }
    if (lostError_ == 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      if (const int error = ReadInput(); error != 0) HangUp(error);
    }
    if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) HangUp(EIO);
    const auto now = TClock::now();
    if (lostError_ == 0) PumpWrites();
    ExpireHead(now);
    CheckTxEmpty(now);
  }
}

// An operation that the I/O thread completes is signalled once that thread has let the lock
// go: the thread it wakes (the event thread, a writer) often runs at once on the same CPU,
// and would block on a lock still held, as would the main thread it hands the event to.
void TPosixSerialDevice::Complete(TOverlapped& op, int error, uint32_t count) {
  op.Error = error;
  op.Count = count;
  if (ioTurn_) {
    completed_.push_back(&op);
  } else {
    SignalCompletion(op);
  }
}

void TPosixSerialDevice::Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wake_.Get(), &one, sizeof one);
}

int TPosixSerialDevice::PollTimeout(TClock::time_point now) const {
  auto until = TClock::time_point::max();
  if (!writes_.empty()) until = writes_.front().deadline;
  if (txDrainPending_ && writes_.empty()) until = std::min(until, txCheckAt_);
  if (until == TClock::time_point::max()) return -1;
  if (until <= now) return 0;
  const auto wait = std::chrono::ceil<milliseconds>(until - now).count();
  return static_cast<int>(std::min<int64_t>(wait, INT32_MAX));
}

int TPosixSerialDevice::ReadInput() {
  // Large enough that a flood is taken in few reads, each reported once.
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd_.Get(), buffer, sizeof buffer);
    if (count > 0) {
      Receive(buffer, static_cast<size_t>(count));
      CheckCounters();
      // A short read took all the kernel had: asking again would only answer EAGAIN.
      if (static_cast<size_t>(count) < sizeof buffer) return 0;
    } else if (count == 0) {
      return EIO;  // the line has hung up
    } else if (errno == EAGAIN) {
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
}

void TPosixSerialDevice::Receive(const char* bytes, size_t count) {
  const size_t nearlyFull = rxCapacity_ * 8 / 10;
  const size_t before = rxCount_;
  bool overflow = false;
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] == 0 && discardNul_) continue;
    if (rxCount_ == rxCapacity_) {
      overflow = true;
    } else {
      ++rxCount_;
    }
  }
  // Every arrival is reported, whether or not the queue had room for it. A full queue is
  // no line error: it is counted for ClearCommError and raises no error event.
  uint32_t events = 0;
  if (rxCount_ > before || overflow) events |= kEvRxChar;
  if (before < nearlyFull && rxCount_ >= nearlyFull) events |= kEvRx80Full;
  if (overflow) errors_ |= kCeRxOver;
  Raise(events);
}

void TPosixSerialDevice::PumpWrites() {
  while (!writes_.empty()) {
    TQueuedWrite& head = writes_.front();
    const int error = Transfer(fd_.Get(), head.data, head.length, head.done);
    if (error == 0 && head.done < head.length) return;
    if (posix::IsLineGone(error)) {
      HangUp(error);
      return;
    }
    FinishHead(error, TClock::now());
  }
}

void TPosixSerialDevice::FinishHead(int error, TClock::time_point now) {
  const TQueuedWrite head = writes_.front();
  writes_.pop_front();
  if (head.done > 0) txDrainPending_ = true;
  Complete(*head.op, error, head.done);
  StartHead(now);
}

void TPosixSerialDevice::StartHead(TClock::time_point now) {
  if (writes_.empty()) return;
  TQueuedWrite& head = writes_.front();
  const uint64_t timeoutMs = uint64_t{timeouts_.WriteTotalTimeoutMultiplier} * head.length +
                             timeouts_.WriteTotalTimeoutConstant;
  head.deadline = timeoutMs == 0 || timeoutMs >= kLongestTimeoutMs ? TClock::time_point::max()
                                                                   : now + milliseconds(timeoutMs);
}

// A write that runs out of time ends without error, having sent what it could.
void TPosixSerialDevice::ExpireHead(TClock::time_point now) {
  if (!writes_.empty() && writes_.front().deadline <= now) FinishHead(0, now);
}

void TPosixSerialDevice::CheckTxEmpty(TClock::time_point now) {
  if (!txDrainPending_ || !writes_.empty()) return;
  int queued = 0;
  if (::ioctl(fd_.Get(), TIOCOUTQ, &queued) != 0 || queued <= 0) {
    txDrainPending_ = false;
    txCheckEvery_ = milliseconds(0);
    Raise(kEvTxEmpty);
    return;
  }
  // A UART is still shifting bytes out, or is held by flow control: look again later.
  const auto left = static_cast<uint32_t>(queued);
  txCheckEvery_ = posix::NextTxCheck(left, txQueuedBefore_, txCheckEvery_, baud_, bitsPerChar_);
  txQueuedBefore_ = left;
  txCheckAt_ = now + txCheckEvery_;
}

void TPosixSerialDevice::HangUp(int error) {
  if (lostError_ != 0) return;
  lostError_ = error;
  txDrainPending_ = false;
  EndWrites([](const TQueuedWrite&) { return true; }, error);
  if (waitOp_ != nullptr) CompleteWait(0, error);
  // Seen by a caller: the I/O thread is to let the device go.
  if (!ioTurn_) Wake();
}

// On the I/O thread, which alone polls the descriptor. The device is let go at once, so that
// the kernel can free the terminal and a re-plugged USB adapter comes back under its old
// name, not the next free one. The modem watch blocks in the driver on the descriptor and
// takes the device's lock when it wakes, so it is ended with the lock let go and before the
// descriptor closes; the line lock goes last, once nothing of ours holds the line.
void TPosixSerialDevice::LetGo(std::unique_lock<std::mutex>& lock) {
  std::unique_ptr<posix::TModemWatch> watch = std::move(modemWatch_);
  platform::TUniqueFd fd = std::move(fd_);
  posix::TLineLock lineLock = std::move(lock_);
  const int error = lostError_;
  ioTurn_ = false;  // meanwhile others signal what they complete themselves
  lock.unlock();
  watch.reset();
  fd.Reset();
  lineLock = posix::TLineLock();
  lineLoss_.Report(error);
  lock.lock();
  ioTurn_ = true;
}

// Breaks and receive errors reach a UART's counters along with the bytes they spoil, and
// modem-line changes wake the modem watch: both look here for what changed.
void TPosixSerialDevice::CheckCounters() {
  serial_icounter_struct now{};
  if (!hasCounters_ || ::ioctl(fd_.Get(), TIOCGICOUNT, &now) != 0) return;
  const uint32_t events = posix::LineEventsBetween(counters_, now, errors_);
  counters_ = now;
  Raise(events);
}

void TPosixSerialDevice::Raise(uint32_t events) {
  history_ |= events & commMask_;
  if (waitOp_ != nullptr && history_ != 0) CompleteWait(std::exchange(history_, 0), 0);
}

void TPosixSerialDevice::CompleteWait(uint32_t events, int error) {
  *waitMask_ = events;
  TOverlapped& op = *std::exchange(waitOp_, nullptr);
  waitMask_ = nullptr;
  Complete(op, error, 0);
}

template <typename Predicate>
void TPosixSerialDevice::EndWrites(Predicate which, int error) {
  const bool headEnds = !writes_.empty() && which(writes_.front());
  std::deque<TQueuedWrite> kept;
  for (const TQueuedWrite& write : writes_) {
    if (which(write)) {
      Complete(*write.op, error, write.done);
    } else {
      kept.push_back(write);
    }
  }
  writes_ = std::move(kept);
  if (headEnds) StartHead(TClock::now());
}

}  // namespace comms
