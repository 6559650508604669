/*
 * Checks how port settings become a termios line: BuildDcb makes a control block from them, and
 * TermiosFromDcb fills the termios and answers 0, or EINVAL for what it refuses. Two parameterised
 * suites cover accepted and refused combinations. The remaining tests cover the comparison of a
 * wanted line with the actual one, SameLineSettings for the flags and SameSpeed for the rate.
 */
#include "comms/posix/Termios.h"

#include "comms/posix/LineSpeed.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/TestPty.h"

namespace comms::posix {
namespace {

// An accepted combination: the fields up to flow go into the control block, the last three are
// what the termios must then hold.
struct TLineCase {
  const char* name;
  TBaudRate baud;
  uint8_t dataBits;
  TParity parity;
  TStopBits stopBits;
  TFlowControl flow;
  speed_t speed;
  tcflag_t cflag;  // size, parity, stop and handshake bits
  tcflag_t iflag;  // parity check and XON/XOFF bits
};

// A bit in this mask that a case leaves out must be clear. Linux also codes the speed in c_cflag,
// so comparing the whole field would mix the rate in.
constexpr tcflag_t kCompared = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;

class TermiosLine : public testing::TestWithParam<TLineCase> {};

TEST_P(TermiosLine, ExpressesTheControlBlockExactly) {
  const TLineCase& c = GetParam();
  termios line{};
  ASSERT_EQ(TermiosFromDcb(BuildDcb(c.baud, c.parity, c.stopBits, c.dataBits, c.flow, 1024), line),
            0);
  EXPECT_EQ(cfgetospeed(&line), c.speed);
  EXPECT_EQ(cfgetispeed(&line), c.speed);
  EXPECT_EQ(line.c_cflag & kCompared, c.cflag);
  // CREAD enables receiving, CLOCAL ignores the carrier line, and HUPCL drops the modem lines at
  // the last close.
  EXPECT_EQ(line.c_cflag & (CREAD | CLOCAL | HUPCL), CREAD | CLOCAL | HUPCL);
  EXPECT_EQ(line.c_iflag, c.iflag);
  EXPECT_EQ(line.c_oflag, 0u);
  EXPECT_EQ(line.c_lflag, 0u);  // raw: no echo, no line editing, no signals
  // The XON and XOFF characters are expected even where iflag turns neither IXON nor IXOFF on.
  EXPECT_EQ(line.c_cc[VSTART], 17);
  EXPECT_EQ(line.c_cc[VSTOP], 19);
}

// CMSPAR fixes the parity bit: with PARODD it is mark, without it space. The rts_toggle case
// expects plain CS8, so that mode leaves no trace in the termios.
INSTANTIATE_TEST_SUITE_P(
    Cases, TermiosLine,
    testing::Values(
        TLineCase{"panel_1200_8N1", br1200, 8, prNone, sbOneStopBit, {}, B1200, CS8, 0},
        TLineCase{
            "odd_7O1", br9600, 7, prOdd, sbOneStopBit, {}, B9600, CS7 | PARENB | PARODD, INPCK},
        TLineCase{
            "even_6E2", br110, 6, prEven, sbTwoStopBits, {}, B110, CS6 | PARENB | CSTOPB, INPCK},
        TLineCase{"mark_8M1",
                  br115200,
                  8,
                  prMark,
                  sbOneStopBit,
                  {},
                  B115200,
                  CS8 | PARENB | PARODD | CMSPAR,
                  INPCK},
        TLineCase{"space_5S1",
                  br57600,
                  5,
                  prSpace,
                  sbOneStopBit,
                  {},
                  B57600,
                  CS5 | PARENB | CMSPAR,
                  INPCK},
        TLineCase{"rts_cts",
                  br38400,
                  8,
                  prNone,
                  sbOneStopBit,
                  {true, false, dtrEnable, rtsHandshake, false, false},
                  B38400,
                  CS8 | CRTSCTS,
                  0},
        TLineCase{"xon_xoff",
                  br19200,
                  8,
                  prNone,
                  sbOneStopBit,
                  {false, false, dtrDisable, rtsDisable, true, true},
                  B19200,
                  CS8,
                  IXON | IXOFF},
        TLineCase{"rts_toggle",
                  br2400,
                  8,
                  prNone,
                  sbOneStopBit,
                  {false, false, dtrDisable, rtsToggle, false, false},
                  B2400,
                  CS8,
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// Parity is no field here because the test passes prNone for every case.
struct TRefusedCase {
  const char* name;
  TBaudRate baud;
  uint8_t dataBits;
  TStopBits stopBits;
  TFlowControl flow;
};

class TermiosRefused : public testing::TestWithParam<TRefusedCase> {};

TEST_P(TermiosRefused, CannotBeExpressedAndIsRefused) {
  const TRefusedCase& c = GetParam();
  termios line{};
  EXPECT_EQ(TermiosFromDcb(BuildDcb(c.baud, prNone, c.stopBits, c.dataBits, c.flow, 1024), line),
            EINVAL);
}

// CRTSCTS switches both directions at once, so CTS output flow and the RTS handshake pass only
// together, as in rts_cts above, and either one alone is refused. The flow fields begin with CTS,
// DSR, DTR and RTS; a shorter list leaves the rest at their defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, TermiosRefused,
    testing::Values(TRefusedCase{"one_and_a_half_stop_bits", br9600, 8, sbOne5StopBits, {}},
                    TRefusedCase{"two_stop_bits_at_five_data_bits", br9600, 5, sbTwoStopBits, {}},
                    TRefusedCase{"dsr_output_flow", br9600, 8, sbOneStopBit, {false, true}},
                    TRefusedCase{
                        "dtr_handshake", br9600, 8, sbOneStopBit, {false, false, dtrHandshake}},
                    TRefusedCase{"cts_without_rts_handshake", br9600, 8, sbOneStopBit, {true}},
                    TRefusedCase{"rts_handshake_without_cts",
                                 br9600,
                                 8,
                                 sbOneStopBit,
                                 {false, false, dtrDisable, rtsHandshake}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SameLineSettings, NoticesAnyChangedLineSetting) {
  termios wanted{};
  ASSERT_EQ(TermiosFromDcb(BuildDcb(br1200, prNone, sbOneStopBit, 8, {}, 1024), wanted), 0);
  // Applies one change to a fresh copy of wanted and answers whether the comparison notices it, so
  // changes do not add up between calls.
  const auto changed = [&](auto change) {
    termios actual = wanted;
    change(actual);
    return !SameLineSettings(wanted, actual);
  };
  // The size is a field of several bits: or-ing CS7 into CS8 without clearing CSIZE first would
  // still read as CS8.
  EXPECT_TRUE(changed([](termios& t) { t.c_cflag = (t.c_cflag & ~CSIZE) | CS7; }));
  EXPECT_TRUE(changed([](termios& t) { t.c_cflag |= CSTOPB; }));
  EXPECT_TRUE(changed([](termios& t) { t.c_cflag |= PARENB; }));
  EXPECT_TRUE(changed([](termios& t) { t.c_iflag |= IXON; }));
  // A difference in c_lflag alone does not count as a changed line.
  EXPECT_FALSE(changed([](termios& t) { t.c_lflag |= ECHO; }));

  // The kernel's copy of the line, as the port reads it back after applying it, is no change.
  // A pseudo-terminal keeps an 8N1 line whole (it forces 8 bits without parity on any other).
  TTestPty pty;
  // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
  const int device = ::open(pty.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(device, 0);
  ASSERT_EQ(::tcsetattr(device, TCSANOW, &wanted), 0);
  ::close(device);
  EXPECT_TRUE(SameLineSettings(wanted, pty.LineSettings()));
}

// The speed is compared apart, as the rate the driver runs, within the kernel's own 2 %.
TEST(SameSpeed, AcceptsOnlyWhatTheReceiverCanFollow) {
  // 116000 is about 0.7 % off 115200 and passes, while 57600 is about 2.9 % off 56000 and fails.
  // An actual rate of 0 does not match 1200.
  const struct {
    uint32_t wanted, actual;
    bool same;
  } cases[] = {{14400, 14400, true},   {56000, 57600, false}, {110, 110, true},
               {115200, 116000, true}, {9600, 9000, false},   {1200, 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(SameSpeed(c.wanted, c.actual), c.same) << c.wanted << " " << c.actual;
  }
}

}  // namespace
}  // namespace comms::posix
