// What the kernel's drivers make of the port's settings: the line and the modem lines that
// the chip was given, the bytes at the far end, and each rate of the port's list.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "comms/ComPort.h"
#include "comms/Dcb.h"
#include "comms/posix/ExclusiveOpen.h"
#include "comms/posix/LineSpeed.h"
#include "tests/guest/GuestLine.h"
#include "tests/guest/HostLink.h"
#include "tests/support/ExceptionMessage.h"

namespace comms {
namespace {

class LineTest : public testing::TestWithParam<TGuestLine> {
 protected:
  LineTest() {
    AttachTo(port_, GetParam());
    port_.SetBaudRate(br1200);
    ChipEvents();
    ForgetReceived(GetParam().name);
  }
  std::vector<TChipEvent> Chip(const char* what) {
    return Only(ChipEvents(), GetParam().chip, what);
  }

  TComPort port_;
};

TEST_P(LineTest, TheChipRunsAt1200EightNoneOneAndTheCommandArrivesByteExact) {
  port_.Open();
  const auto line = Chip("line");
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.back().value, "1200 N 8 1");
  port_.WriteStr("F3", false);
  EXPECT_EQ(Received(GetParam().name, 2), "F3");
  // Nothing more: no stray byte from the open or the settings.
  EXPECT_EQ(Received(GetParam().name, 3, 300), "F3");
}

// How long DTR and RTS stayed raised: from the first modem event that raises a line to the
// next that lowers both; -1 when none raised one.
long long RaisedForUs(const std::vector<TChipEvent>& modem) {
  const TChipEvent* raised = nullptr;
  for (const TChipEvent& event : modem) {
    if (raised == nullptr && event.value != "DTR=0 RTS=0") raised = &event;
    if (raised != nullptr && event.value == "DTR=0 RTS=0") return event.us - raised->us;
  }
  return -1;
}

// The kernel raises DTR and RTS as the device opens, before any program can act: the pulse is
// as short as the port can make it, and both lines are low once Open returns and after Close.
TEST_P(LineTest, DtrAndRtsAreLowOnceOpenReturnsAndAfterClose) {
  port_.Open();
  const auto opened = Chip("modem");
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back().value, "DTR=0 RTS=0");
  Fact(std::string(GetParam().name) + ": DTR and RTS raised by the kernel's open for " +
       std::to_string(RaisedForUs(opened)) + " us");
  port_.Close();
  for (const TChipEvent& event : Chip("modem")) EXPECT_EQ(event.value, "DTR=0 RTS=0");
}

// Every rate of the port's list, as the driver reads it back and as it programmed the chip:
// either the chip runs within 3 % of the rate (what a receiver with an exact clock of its own
// tolerates at 8N1) or Open fails as for any setting the device refuses. The read-back
// alone cannot tell: both drivers report the rate asked for.
TEST_P(LineTest, EveryRateOfTheListRunsOnTheChipOrFailsTheSettings) {
  const std::string path = DevicePath(GetParam());
  for (int rate = br110; rate <= br115200; ++rate) {
    const uint32_t baud = BaudRateValue(static_cast<TBaudRate>(rate));
    port_.SetBaudRate(static_cast<TBaudRate>(rate));
    ChipEvents();
    const std::string refused = MessageOf<EComState>([&] { port_.Open(); });
    std::string fact = std::string(GetParam().name) + " rate " + std::to_string(baud) + ": ";
    if (port_.Connected()) {
      const auto line = Chip("line");
      ASSERT_FALSE(line.empty()) << baud;
      const uint32_t chip = std::stoul(line.back().value);
      EXPECT_LE(std::abs(double(chip) - baud), baud * 0.03) << baud;
      // A second descriptor, as root, reads the line's rate back.
      uint32_t input = 0;
      uint32_t output = 0;
      const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(posix::GetLineSpeed(fd, input, output), 0);
      ::close(fd);
      fact += "reads back " + std::to_string(output) + ", chip " + std::to_string(chip);
    } else {
      EXPECT_EQ(refused, "Unable to set com state: 22") << baud;
      fact += refused;
    }
    Fact(fact);
    port_.Close();
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, LineTest, testing::Values(kUart, kAdapter),
                         [](const auto& info) { return std::string(info.param.name); });

// A rate the driver refuses or leaves unset fails the settings, as any refused setting does.
// The 8250 keeps its old rate for 250000; the FTDI driver falls back to 9600 above 3 Mbaud.
TEST(RateTest, ARateTheDriverDoesNotTakeFailsTheSettings) {
  const struct {
    TGuestLine line;
    uint32_t baud;
  } cases[] = {{kUart, 250000}, {kAdapter, 4000000}};
  for (const auto& c : cases) {
    int error = 0;
    auto device = OpenSerialDevice(DevicePath(c.line), error);
    ASSERT_TRUE(device) << error;
    TDcb dcb = BuildDcb(br1200, prNone, sbOneStopBit, 8, TFlowControl{}, 1024);
    dcb.BaudRate = c.baud;
    EXPECT_NE(device->SetCommState(dcb), 0) << c.line.name << " " << c.baud;
  }
}

// Another process that holds many descriptors open until it is destroyed.
class TBusyProcess {
 public:
  explicit TBusyProcess(int descriptors) {
    int ready[2];
    int stop[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(stop), 0);
    child_ = ::fork();
    if (child_ == 0) {
      const rlimit limit{rlim_t(descriptors) + 64, rlim_t(descriptors) + 64};
      ::setrlimit(RLIMIT_NOFILE, &limit);
      const int null = ::open("/dev/null", O_RDONLY);
      for (int i = 0; i < descriptors; ++i) ::fcntl(null, F_DUPFD, 0);
      ::close(stop[1]);
      char byte = 1;
      [[maybe_unused]] const ssize_t told = ::write(ready[1], &byte, 1);
      [[maybe_unused]] const ssize_t ended = ::read(stop[0], &byte, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    stop_ = stop[1];
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
  }
  ~TBusyProcess() {
    ::close(stop_);
    ::waitpid(child_, nullptr, 0);
  }
  TBusyProcess(const TBusyProcess&) = delete;
  TBusyProcess& operator=(const TBusyProcess&) = delete;

 private:
  pid_t child_ = -1;
  int stop_ = -1;
};

// The port looks through /proc for other processes that hold the line open, which takes long
// on a busy system (tens of milliseconds on a desktop); it does so before the open raises DTR
// and RTS, not while they are raised.
TEST(ModemLinesTest, TheLookForOtherOpenersComesBeforeTheOpenRaisesTheLines) {
  const TBusyProcess busy(10000);
  const auto start = std::chrono::steady_clock::now();
  posix::OthersHaveOpen(DevicePath(kUart));
  const long long lookUs = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
  TComPort port;
  AttachTo(port, kUart);
  port.SetBaudRate(br1200);
  ChipEvents();
  port.Open();
  const long long raisedUs = RaisedForUs(Only(ChipEvents(), kUart.chip, "modem"));
  EXPECT_LT(raisedUs, lookUs / 2);
  Fact("ttyS1 beside a process holding 10000 descriptors: a look through /proc took " +
       std::to_string(lookUs) + " us, DTR and RTS were raised for " + std::to_string(raisedUs) +
       " us");
}

}  // namespace
}  // namespace comms
