// The Win32 serial device on a real line: the receiver simulator on a host pseudo-terminal,
// reached under wine through the COM port that scripts/lib/wine-line maps to it.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "comms/ComPort.h"
#include "tests/comms/MainThread.h"
#include "tests/comms/ScriptedDevice.h"
#include "tests/support/DeviceMap.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/win32/ReceiverLine.h"

namespace comms {
namespace {

using testing::AnyOf;
using testing::Eq;
using testing::HasSubstr;

// More than the terminal's buffers take, so that a write of it, and every write after it,
// waits while the receiver reads nothing.
std::string LineFiller() {
  std::string filler;
  for (int i = 0; i < 64 * 1024; ++i) filler += "F0";
  return filler;
}

DWORD HandleCount() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return count;
}

class Win32DeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    line_ = TReceiverLine::FromEnvironment();
    if (!line_) GTEST_SKIP() << "no receiver line: run this under scripts/lib/wine-line";
    // COM1 reaches the receiver as a USB adapter's higher number does through the port map.
    ports_.Map(COM1, line_->Port());
    ports_.Attach(port_);
    port_.SetBaudRate(br1200);
  }

  // Opens the port as soon as the receiver is back, having closed what it held; answers the
  // failures met on the way.
  std::vector<std::string> ReopenWhenThere() {
    std::vector<std::string> failures;
    const bool opened = WaitUntil(
        [&] {
          try {
            port_.Close();
            port_.Open();
            return true;
          } catch (const EComPort& e) {
            failures.push_back(e.what());
            return false;
          }
        },
        std::chrono::seconds(10));
    if (!opened) failures.push_back("never opened");
    return failures;
  }

  std::optional<TReceiverLine> line_;
  TDeviceMap ports_;
  TComPort port_;
};

// A pseudo-terminal keeps eight data bits and no parity whatever it is told, so the speed and
// the stop bits show what reached the line.
TEST_F(Win32DeviceTest, F3ReachesTheReceiverWithTheLineSettingsOfTheControlBlock) {
  const struct {
    TBaudRate baud;
    uint8_t dataBits;
    TParity parity;
    TStopBits stopBits;
    const char* seen;
  } cases[] = {{br1200, 8, prNone, sbOneStopBit, "1200 8N1"},
               {br9600, 7, prEven, sbTwoStopBits, "9600 8N2"},
               {br4800, 8, prOdd, sbOneStopBit, "4800 8N1"},
               {br115200, 8, prNone, sbTwoStopBits, "115200 8N2"}};
  for (const auto& c : cases) {
    port_.SetBaudRate(c.baud);
    port_.SetDataBits(c.dataBits);
    port_.SetParity(c.parity);
    port_.SetStopBits(c.stopBits);
    const size_t mark = line_->Mark();
    port_.Open();
    EXPECT_EQ(port_.WriteStr("F3", true), 2);
    EXPECT_TRUE(line_->WaitForLog(std::string(c.seen) + "\nF3  137,50 MHz\n", mark))
        << c.seen << " in\n"
        << line_->Log();
    port_.Close();
  }
}

// The port map may name a port plainly or in the device namespace, where ports above COM9
// must be named.
TEST_F(Win32DeviceTest, PlainAndDeviceNamespaceNamesReachTheSamePort) {
  for (const std::string& name : {line_->Port(), "\\\\.\\" + line_->Port()}) {
    ports_.Map(COM1, name);
    const size_t mark = line_->Mark();
    port_.Open();
    EXPECT_EQ(port_.WriteStr("F5", true), 2) << name;
    EXPECT_TRUE(line_->WaitForLog("F5  137,9125 MHz", mark)) << name;
    port_.Close();
  }
}

// On a free line, and behind a write that a stalled line holds, where the later writes wait
// in the device's own queue.
TEST_F(Win32DeviceTest, UnwaitedWritesArriveInTheOrderTheyWereMade) {
  for (const bool held : {false, true}) {
    port_.Open();
    const size_t mark = line_->Mark();
    if (held) {
      line_->Pause();
      EXPECT_EQ(port_.WriteStr(LineFiller(), false), -1);
    }
    for (char digit = '1'; digit <= '9'; ++digit) port_.WriteStr(std::string("F") + digit, false);
    if (held) line_->Resume();
    EXPECT_EQ(port_.WaitForLastIO(), 2);
    EXPECT_TRUE(line_->WaitForLog("F9", mark));
    std::string order;
    std::istringstream lines(line_->Log().substr(mark));
    for (std::string seen; std::getline(lines, seen);) {
      if (seen.size() > 1 && seen[0] == 'F' && seen[1] != '0') order += seen[1];
    }
    EXPECT_EQ(order, "123456789") << (held ? "behind a held write" : "on a free line");
    port_.Close();
    EXPECT_FALSE(port_.IsPending());
  }
}

TEST_F(Win32DeviceTest, PurgesAndTheStatusOfAQuietLine) {
  port_.Open();
  port_.PurgeIn();
  port_.PurgeOut();
  EXPECT_EQ(port_.InQue(), 0);
}

TEST_F(Win32DeviceTest, OpenAndWriteFailuresCarryTheSystemsCodes) {
  // Wine lets a second program open a held port, so the held port is scripted.
  auto script = std::make_shared<TDeviceScript>();
  const struct {
    const char* name;
    TDeviceOpener opener;
    const char* message;
  } cases[] = {{"missing", &OpenSerialDevice, "Unable to open com port: 2"},
               {"held by another program", ScriptedOpener(script, ERROR_ACCESS_DENIED),
                "Unable to open com port: 5"}};
  for (const auto& c : cases) {
    TComPort port(c.opener);
    ports_.Map(COM2, "COM250");
    ports_.Attach(port);
    port.SetPort(COM2);
    EXPECT_EQ(MessageOf<EComHandle>([&] { port.Open(); }), c.message) << c.name;
    EXPECT_FALSE(port.Connected());
    EXPECT_EQ(MessageOf<EComIO>([&] { port.WriteStr("F3", false); }), "Operation failed: 6")
        << c.name;
  }
}

TEST_F(Win32DeviceTest, AVanishedReceiverFailsWritesAndReopeningAfterItIsBackRecovers) {
  port_.Open();
  EXPECT_EQ(port_.WriteStr("F3", true), 2);
  line_->Stop();
  std::string failure;
  EXPECT_TRUE(WaitUntil([&] {
    failure = MessageOf<EComIO>([&] { port_.WriteStr("F1", true); });
    return failure != "no exception";
  }));
  // Wine reports a terminal whose other end has gone as a device that is not ready.
  EXPECT_EQ(failure, "Operation failed: " + std::to_string(ERROR_NOT_READY));
  EXPECT_TRUE(port_.Connected());

  const size_t mark = line_->Mark();
  line_->Start();
  const std::vector<std::string> failures = ReopenWhenThere();
  ASSERT_THAT(failures, testing::Not(testing::Contains("never opened")));
  for (const std::string& failure : failures) std::printf("reopen: %s\n", failure.c_str());
  EXPECT_EQ(port_.WriteStr("F7", true), 2);
  EXPECT_TRUE(line_->WaitForLog("F7  137,70 MHz", mark)) << line_->Log();
}

// Close cancels the writes in progress, the one in the system's hands and those queued
// behind it: none of them reaches the line afterwards, and the port opens again.
TEST_F(Win32DeviceTest, ClosingWithWritesInProgressEndsThemUnsent) {
  port_.Open();
  line_->Pause();
  EXPECT_EQ(port_.WriteStr(LineFiller(), false), -1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(port_.WriteStr("F1", false), -1);
  const size_t mark = line_->Mark();
  port_.Close();
  EXPECT_FALSE(port_.IsPending());
  line_->Resume();
  port_.Open();
  EXPECT_EQ(port_.WriteStr("F8", true), 2);
  EXPECT_TRUE(line_->WaitForLog("F8  137,80 MHz", mark));
  EXPECT_EQ(line_->Log().find("F1  137,10 MHz", mark), std::string::npos);
}

// The device's own records, on a line whose receiver reads nothing: every write stays in
// progress, and none of them holds a kernel handle.
TEST_F(Win32DeviceTest, WritesInProgressHoldNoHandles) {
  int error = 0;
  const std::unique_ptr<TSerialDevice> device = OpenSerialDevice(line_->Port(), error);
  ASSERT_NE(device, nullptr) << error;
  line_->Pause();
  const std::string filler = LineFiller();
  TSyncEvent fillerEnded;
  TOverlapped fillerOp;
  fillerOp.Event = &fillerEnded;
  ASSERT_EQ(device->Write(filler.data(), static_cast<uint32_t>(filler.size()), fillerOp),
            kIoPending);

  constexpr int kWrites = 1000;
  std::vector<std::unique_ptr<TSyncEvent>> ended;
  std::vector<TOverlapped> ops(kWrites);
  const DWORD before = HandleCount();
  for (TOverlapped& op : ops) {
    ended.push_back(std::make_unique<TSyncEvent>());
    op.Event = ended.back().get();
    ASSERT_EQ(device->Write("F1", 2, op), kIoPending);
  }
  EXPECT_EQ(HandleCount(), before);
  EXPECT_FALSE(ended.front()->IsSet());
  EXPECT_FALSE(ended.back()->IsSet());

  const size_t mark = line_->Mark();
  line_->Resume();
  fillerEnded.Wait();
  EXPECT_EQ(fillerOp.Error, 0);
  EXPECT_EQ(fillerOp.Count, filler.size());
  for (size_t i = 0; i < ops.size(); ++i) {
    ended[i]->Wait();
    ASSERT_EQ(ops[i].Error, 0) << i;
    ASSERT_EQ(ops[i].Count, 2u) << i;
  }
  EXPECT_TRUE(line_->WaitForLog("F1", mark));
}

// Wraps the real device and counts the event thread's waits and what they answered.
class TCountingDevice : public TSerialDevice {
 public:
  TCountingDevice(std::unique_ptr<TSerialDevice> device, std::atomic<int>& waits,
                  std::atomic<int>& answer)
      : device_(std::move(device)), waits_(waits), answer_(answer) {}
  int SetupComm(int32_t in, int32_t out) override { return device_->SetupComm(in, out); }
  int SetCommState(const TDcb& dcb) override { return device_->SetCommState(dcb); }
  int GetCommTimeouts(TCommTimeouts& t) override { return device_->GetCommTimeouts(t); }
  int SetCommTimeouts(const TCommTimeouts& t) override { return device_->SetCommTimeouts(t); }
  int Write(const char* data, uint32_t length, TOverlapped& op) override {
    return device_->Write(data, length, op);
  }
  int CancelIo() override { return device_->CancelIo(); }
  void CancelIoEx(TOverlapped& op) override { device_->CancelIoEx(op); }
  int Purge(uint32_t flags) override { return device_->Purge(flags); }
  int ClearCommError(uint32_t& errors, int32_t& inQueue) override {
    return device_->ClearCommError(errors, inQueue);
  }
  int SetCommMask(uint32_t mask) override { return device_->SetCommMask(mask); }
  int WaitCommEvent(uint32_t& mask, TOverlapped& op) override {
    answer_ = device_->WaitCommEvent(mask, op);
    ++waits_;
    return answer_;
  }

 private:
  std::unique_ptr<TSerialDevice> device_;
  std::atomic<int>& waits_;
  std::atomic<int>& answer_;
};

// Wine's terminals cannot report line events: with modem events selected the wait is refused,
// without them it would end at once with nothing seen, which the device refuses as well. Either
// way the event thread then waits for the stop alone, and serving the main thread's requests
// meanwhile turns no further wait.
TEST_F(Win32DeviceTest, AWaitTheLineRefusesLeavesTheEventThreadIdle) {
  const struct {
    const char* name;
    TEvents events;
  } cases[] = {{"all events", kAllEvents},
               {"no modem events", EventBit(evRxChar) | EventBit(evTxEmpty) | EventBit(evError)}};
  for (const auto& c : cases) {
    TMainThreadProbe probe;
    std::atomic<int> waits{0};
    std::atomic<int> answer{0};
    TComPort port([&](const std::string& path, int& error) -> std::unique_ptr<TSerialDevice> {
      auto device = OpenSerialDevice(path, error);
      if (!device) return nullptr;
      return std::make_unique<TCountingDevice>(std::move(device), waits, answer);
    });
    ports_.Attach(port);
    port.SetEvents(c.events);
    port.OnTxEmpty = [](TComPort*) { ADD_FAILURE() << "an event on a line that reports none"; };
    port.Open();
    ASSERT_TRUE(WaitUntil([&] { return waits == 1; })) << c.name;
    EXPECT_THAT(answer.load(), AnyOf(Eq(ERROR_NOT_SUPPORTED), Eq(ERROR_OPERATION_ABORTED)))
        << c.name;
    const size_t mark = line_->Mark();
    EXPECT_EQ(port.WriteStr("F3", true), 2);
    EXPECT_TRUE(RunRequestsUntil([&] {
      return line_->Log().find("F3", mark) != std::string::npos;
    })) << c.name;
    EXPECT_EQ(waits, 1) << c.name;
    port.Close();
    EXPECT_FALSE(port.Connected());
  }
}

}  // namespace
}  // namespace comms
