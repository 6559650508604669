// The USB adapter pulled out while the port is open, and plugged back in.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "comms/ComPort.h"
#include "tests/guest/GuestLine.h"
#include "tests/guest/HostLink.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/WaitUntil.h"

namespace comms {
namespace {

bool Exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// The next write fails at once, no thread turns round meanwhile, and the port lets the
// device go, so that the adapter plugged back in gets its old name and the port opens it.
TEST(UnplugTest, TheNextWriteFailsAndTheAdapterComesBackUnderItsName) {
  const std::string path = DevicePath(kAdapter);
  TComPort port;
  AttachTo(port, kAdapter);
  port.SetBaudRate(br1200);
  port.Open();
  ForgetReceived(kAdapter.name);
  port.WriteStr("F1", false);
  EXPECT_EQ(Received(kAdapter.name, 2), "F1");

  ASSERT_NE(AskHost("unplug"), "not-deleted");
  ASSERT_TRUE(WaitUntil([&] { return !Exists(path); }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MessageOf<EComIO>([&] { port.WriteStr("F2", false); }), "Operation failed: 5");
  const auto failed = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  EXPECT_LT(failed, 500);

  const long long runs = OtherThreadsRuns();
  AskHost("idle 1000");
  const long long wakes = OtherThreadsRuns() - runs;
  EXPECT_LE(wakes, 5);

  ASSERT_EQ(AskHost("plug"), "ok");
  EXPECT_TRUE(WaitUntil([] { return Exists("/dev/ttyUSB0") || Exists("/dev/ttyUSB1"); },
                        std::chrono::seconds(10)));
  EXPECT_TRUE(Exists(path));
  Fact("ttyUSB0 unplugged while open: the write after it failed in " + std::to_string(failed) +
       " ms; " + std::to_string(wakes) + " wake-ups of the port's threads in the next second; " +
       "plugged back as " + (Exists(path) ? "ttyUSB0" : "ttyUSB1"));

  EXPECT_NO_THROW(port.Open());
  ForgetReceived(kAdapter.name);
  EXPECT_NO_THROW(port.WriteStr("F3", false));
  EXPECT_EQ(Received(kAdapter.name, 2), "F3");

  // An adapter that came back under another name is given its own back for the other tests:
  // once no descriptor holds the old one, a second unplug and plug restore it.
  port.Close();
  if (!Exists(path)) {
    AskHost("unplug");
    AskHost("plug");
    EXPECT_TRUE(WaitUntil([&] { return Exists(path); }, std::chrono::seconds(10)));
  }
}

}  // namespace
}  // namespace comms
