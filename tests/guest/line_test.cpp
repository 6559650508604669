// What the kernel's drivers make of the port's settings: the line and the modem lines that
// the chip was given, the bytes at the far end, and each rate of the port's list.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "comms/ComPort.h"
#include "comms/Dcb.h"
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

// The kernel raises DTR and RTS as the device opens, before any program can act: the pulse is
// as short as the port can make it, and both lines are low once Open returns and after Close.
TEST_P(LineTest, DtrAndRtsAreLowOnceOpenReturnsAndAfterClose) {
  port_.Open();
  const auto opened = Chip("modem");
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back().value, "DTR=0 RTS=0");
  const TChipEvent* raised = nullptr;
  for (const TChipEvent& event : opened) {
    if (raised == nullptr && event.value != "DTR=0 RTS=0") raised = &event;
    if (raised != nullptr && event.value == "DTR=0 RTS=0") {
      Fact(std::string(GetParam().name) + ": DTR and RTS raised by the kernel's open: " +
           raised->value + " for " + std::to_string(event.us - raised->us) + " us");
      break;
    }
  }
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

}  // namespace
}  // namespace comms
