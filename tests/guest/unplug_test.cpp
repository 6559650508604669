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

using std::chrono::milliseconds;

bool Exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

class UnplugTest : public testing::Test {
 protected:
  UnplugTest() {
    AttachTo(port_, kAdapter);
    port_.SetBaudRate(br1200);
  }
  // An adapter that came back under another name gets its own back for the tests after this
  // one: once no descriptor holds the old name, a second unplug and plug restore it.
  ~UnplugTest() override {
    port_.Close();
    if (!Exists(path_)) {
      AskHost("unplug");
      AskHost("plug");
      EXPECT_TRUE(WaitUntil([&] { return Exists(path_); }, std::chrono::seconds(10)));
    }
  }

  // Opens the port and shows that the line works.
  void OpenAndWrite(const std::string& command) {
    port_.Open();
    ForgetReceived(kAdapter.name);
    port_.WriteStr(command, false);
    EXPECT_EQ(Received(kAdapter.name, command.size()), command);
  }
  // Pulls the adapter out; returns once the guest's kernel has taken it away.
  void Unplug() {
    ASSERT_NE(AskHost("unplug"), "not-deleted");
    ASSERT_TRUE(WaitUntil([&] { return !Exists(path_); }));
  }
  // Plugs it back in; answers the name it came back under.
  std::string PlugBack() {
    EXPECT_EQ(AskHost("plug"), "ok");
    std::string name;
    EXPECT_TRUE(WaitUntil(
        [&] {
          for (const char* candidate : {"ttyUSB0", "ttyUSB1"}) {
            if (Exists(std::string("/dev/") + candidate)) name = candidate;
          }
          return !name.empty();
        },
        std::chrono::seconds(10)));
    return name;
  }

  const std::string path_ = DevicePath(kAdapter);
  TComPort port_;
};

TEST_F(UnplugTest, TheNextWriteFailsAtOnceAndNoThreadTurnsRound) {
  OpenAndWrite("F1");
  Unplug();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MessageOf<EComIO>([&] { port_.WriteStr("F2", false); }), "Operation failed: 5");
  const auto failed =
      std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start).count();
  // A write that waited for anything would take its time-out, 1.2 s.
  EXPECT_LT(failed, 1000);
  const long long runs = OtherThreadsRuns();
  AskHost("idle 1000");
  const long long wakes = OtherThreadsRuns() - runs;
  EXPECT_LE(wakes, 5);
  Fact("ttyUSB0 unplugged while open: the next write failed in " + std::to_string(failed) +
       " ms; the port's threads woke " + std::to_string(wakes) + " times in the second after");
  PlugBack();
}

// The port lets the device go as the line hangs up, so the adapter plugged back in while the
// port is still open gets its old name, and the port opens it again.
TEST_F(UnplugTest, TheAdapterComesBackUnderItsNameAndThePortOpensIt) {
  OpenAndWrite("F1");
  Unplug();
  const std::string name = PlugBack();
  EXPECT_EQ(name, kAdapter.name);
  Fact("ttyUSB0 unplugged while the port was open came back as " + name);
  EXPECT_NO_THROW(OpenAndWrite("F3"));
}

}  // namespace
}  // namespace comms
