// TComPort against a real pseudo-terminal: the test reads and writes the receiver's end.
#include "comms/ComPort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comms/posix/LineSpeed.h"
#include "tests/support/DeviceMap.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/TestPty.h"

namespace comms {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The port reaches the pseudo-terminal through ports_, which stands in for the device path of
// COM1. port_ is declared last and so destroyed first, while the terminal and the map it was
// attached to still exist.
class ComPortTest : public testing::Test {
 protected:
  ComPortTest() {
    ports_.Map(COM1, pty_.Path());
    ports_.Attach(port_);
    // A rate other than the default 9600 lets a test tell settings that reached the line from
    // those of a new port; SettingsReachTheLineOnlyAtTheNextOpen counts on 1200 here.
    port_.SetBaudRate(br1200);
  }

  // Opens the port with XON/XOFF output flow and stops the line as a receiver's XOFF does:
  // from then on the device keeps every write. Answers what the line took before it stopped;
  // the last "x" written is the first one kept.
  std::string OpenStalled() {
    // Flow control has to be set before Open, since settings reach the line only then; without it
    // the XOFF byte 0x13 would not stop the output.
    port_.FlowControl().XonXoffOut = true;
    port_.Open();
    pty_.Send("\x13");
    std::string taken;
    // The XOFF takes effect at some moment after it is sent, so writes are tried until one answers
    // -1. If two went out and the third was kept, the answer is "xx". Records of these unwaited
    // writes remain, with the kept "x" as the most recent.
    EXPECT_TRUE(WaitUntil([&] {
      if (port_.WriteStr("x", false) == -1) return true;
      taken += 'x';
      return false;
    }));
    return taken;
  }
  void Resume() { pty_.Send("\x11"); }

  TDeviceMap ports_;
  TTestPty pty_;
  TComPort port_;
};

TEST_F(ComPortTest, DefaultsOfANewPort) {
  TComPort fresh;
  EXPECT_EQ(fresh.BaudRate(), br9600);
  EXPECT_EQ(fresh.Port(), COM1);
  EXPECT_EQ(fresh.Parity(), prNone);
  EXPECT_EQ(fresh.StopBits(), sbOneStopBit);
  EXPECT_EQ(fresh.DataBits(), 8);
  EXPECT_EQ(fresh.Events(), 0x03FF);
  EXPECT_EQ(fresh.WriteBufSize(), 1024);
  EXPECT_EQ(fresh.ReadBufSize(), 1024);
  const TFlowControl& flow = fresh.FlowControl();
  EXPECT_FALSE(flow.OutCtsFlow || flow.OutDsrFlow || flow.XonXoffOut || flow.XonXoffIn);
  EXPECT_EQ(flow.ControlDtr, dtrDisable);
  EXPECT_EQ(flow.ControlRts, rtsDisable);
  const TComTimeouts& timeouts = fresh.Timeouts();
  EXPECT_EQ(timeouts.RdIntervalTO, -1);
  EXPECT_EQ(timeouts.RdTotalTOMultiplier, 0);
  EXPECT_EQ(timeouts.RdTotalTOConstant, 0);
  EXPECT_EQ(timeouts.WrTotalTOMultiplier, 100);
  EXPECT_EQ(timeouts.WrTotalTOConstant, 1000);
  EXPECT_FALSE(fresh.Connected());
  EXPECT_FALSE(fresh.IsPending());
  // With nothing recorded the answer is -2, even on a port that was never opened. It differs from
  // -1, a write still in progress, and from 0, a write that sent no bytes.
  EXPECT_EQ(fresh.WaitForLastIO(), -2);
}

TEST_F(ComPortTest, DataBitsAreKeptWithinFiveToEight) {
  const struct {
    uint8_t assigned, stored;
  } cases[] = {{4, 5}, {0, 5}, {9, 8}, {255, 8}, {7, 7}, {5, 5}, {6, 6}, {8, 8}};
  for (const auto& c : cases) {
    port_.SetDataBits(c.assigned);
    // The cast makes a failure print the number; a uint8_t would be streamed as a character.
    EXPECT_EQ(port_.DataBits(), c.stored) << int{c.assigned};
  }
}

TEST_F(ComPortTest, AnAssignedFlowControlIsCopiedAndReachesTheLineAtOpen) {
  TFlowControl flow;
  flow.XonXoffIn = true;
  flow.XonXoffOut = true;
  port_.SetFlowControl(flow);
  flow.XonXoffIn = false;  // the port keeps its own copy
  port_.Open();
  // XonXoffOut sets IXON and XonXoffIn sets IXOFF. IXOFF is still there although the caller's own
  // flag was cleared before Open.
  EXPECT_EQ(pty_.LineSettings().c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});
}

TEST_F(ComPortTest, PortNamesAndTheirOwnDevices) {
  const char* names[] = {"COM1", "COM2", "COM3", "COM4"};
  const char* devices[] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
  // The enumerator serves as the index into both tables, so COM1 to COM4 have to stay 0 to 3.
  for (int i = COM1; i <= COM4; ++i) {
    port_.SetPort(static_cast<TPortType>(i));
    EXPECT_EQ(port_.PortName(), names[i]);
    EXPECT_EQ(DefaultDevicePath(static_cast<TPortType>(i)), devices[i]);
  }
}

// The first and the last Close find the port closed and notify nobody, while the second Open
// closes and reopens, giving "close" and "open" in the middle. Connected() has already changed
// when a handler runs. The port ends closed, so its destruction cannot call a handler that refers
// to locals that are gone.
TEST_F(ComPortTest, OpenAndCloseNotifyOnlyOnChangesOfState) {
  std::vector<std::string> seen;
  port_.OnOpen = [&](TComPort* sender) {
    EXPECT_EQ(sender, &port_);
    EXPECT_TRUE(sender->Connected());
    seen.push_back("open");
  };
  port_.OnClose = [&](TComPort* sender) {
    EXPECT_FALSE(sender->Connected());
    seen.push_back("close");
  };
  port_.Close();
  port_.Open();
  port_.Open();
  port_.Close();
  port_.Close();
  EXPECT_THAT(seen, ElementsAre("open", "close", "open", "close"));
}

TEST_F(ComPortTest, DestroyingAnOpenPortClosesIt) {
  bool closed = false;
  {
    // This port uses the same device as port_, which can open it below only because the destructor
    // gave it up.
    TComPort port;
    ports_.Attach(port);
    port.OnClose = [&](TComPort*) { closed = true; };
    port.Open();
  }
  EXPECT_TRUE(closed);
  port_.Open();  // the device is free again
}

// One set of port properties with the termios speed and control flags they should produce; name
// becomes the suffix of the test's name.
struct TSettingsCase {
  const char* name;
  TBaudRate baud;
  uint8_t dataBits;
  TParity parity;
  TStopBits stopBits;
  speed_t speed;
  tcflag_t cflag;
};

class ComPortLineSettings : public ComPortTest,
                            public testing::WithParamInterface<TSettingsCase> {};

TEST_P(ComPortLineSettings, OpenPutsTheSettingsOnTheLine) {
  const TSettingsCase& c = GetParam();
  port_.SetBaudRate(c.baud);
  port_.SetDataBits(c.dataBits);
  port_.SetParity(c.parity);
  port_.SetStopBits(c.stopBits);
  port_.Open();
  const termios line = pty_.LineSettings();
  EXPECT_EQ(cfgetospeed(&line), c.speed);
  // The mask takes in the parity bits as well as size and stop bits, so a parity that was not
  // asked for fails the comparison too.
  EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), c.cflag);
  // With ICANON input would be held back until a line ends, and with ECHO the receiver would get
  // its own bytes back.
  EXPECT_EQ(line.c_lflag & (ECHO | ICANON), 0u);
}

// A pseudo-terminal carries eight data bits without parity only; it keeps speed and stop bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComPortLineSettings,
    testing::Values(TSettingsCase{"panel", br1200, 8, prNone, sbOneStopBit, B1200, CS8},
                    TSettingsCase{"two_stop_bits", br9600, 8, prNone, sbTwoStopBits, B9600,
                                  CS8 | CSTOPB},
                    TSettingsCase{"fast", br115200, 8, prNone, sbOneStopBit, B115200, CS8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComPortTest, RatesWithoutATermiosConstantReachTheLineExactly) {
  const struct {
    TBaudRate rate;
    uint32_t baud;
  } cases[] = {{br14400, 14400}, {br56000, 56000}, {br57600, 57600}};
  for (const auto& c : cases) {
    port_.SetBaudRate(c.rate);
    // From the second round on the port is already open, and this call closes and reopens it,
    // which is what brings the new rate to the line.
    port_.Open();
    uint32_t input = 0;
    uint32_t output = 0;
    ASSERT_EQ(posix::GetLineSpeed(pty_.Slave(), input, output), 0);
    EXPECT_EQ(input, c.baud);
    EXPECT_EQ(output, c.baud);
  }
}

TEST_F(ComPortTest, SettingsReachTheLineOnlyAtTheNextOpen) {
  port_.Open();
  port_.SetBaudRate(br115200);
  port_.SetStopBits(sbTwoStopBits);
  TFlowControl flow;
  flow.XonXoffIn = true;
  port_.SetFlowControl(flow);
  flow.XonXoffIn = false;  // the port took a copy: this reaches nothing
  // The line still shows the 1200 baud, single stop bit and missing input flow control of the
  // first Open; the second Open brings in the three changes together.
  termios line = pty_.LineSettings();
  EXPECT_EQ(cfgetospeed(&line), B1200);
  EXPECT_EQ(line.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(line.c_iflag & IXOFF, 0u);
  port_.Open();
  line = pty_.LineSettings();
  EXPECT_EQ(cfgetospeed(&line), B115200);
  EXPECT_EQ(line.c_cflag & CSTOPB, tcflag_t{CSTOPB});
  EXPECT_EQ(line.c_iflag & IXOFF, tcflag_t{IXOFF});
}

// A change that makes the port's settings unacceptable, and the whole message expected from Open,
// error number included.
struct TRefusedCase {
  const char* name;
  std::function<void(TComPort&)> set;
  const char* message;
};

class ComPortRefusedSettings : public ComPortTest,
                               public testing::WithParamInterface<TRefusedCase> {};

TEST_P(ComPortRefusedSettings, FailOpenAndLeaveTheDeviceFree) {
  bool opened = false;
  port_.OnOpen = [&](TComPort*) { opened = true; };
  GetParam().set(port_);
  EXPECT_EQ(MessageOf<EComState>([&] { port_.Open(); }), GetParam().message);
  EXPECT_FALSE(port_.Connected());
  EXPECT_FALSE(opened);
  // A device can be open in one port at a time, so this second port succeeds only if the failed
  // Open let go of it.
  TComPort other;
  ports_.Attach(other);
  other.Open();
  EXPECT_TRUE(other.Connected());
}

// Error 22 is EINVAL, for a setting or combination that is refused; 25 is ENOTTY, from a terminal
// that does not know the request, here the RS-485 mode that toggling RTS needs.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComPortRefusedSettings,
    testing::Values(
        TRefusedCase{"one_and_a_half_stop_bits", [](TComPort& p) { p.SetStopBits(sbOne5StopBits); },
                     "Unable to set com state: 22"},
        TRefusedCase{"five_data_bits_two_stop_bits",
                     [](TComPort& p) {
                       // Two stop bits are accepted with eight data bits, as the cases above show;
                       // Windows' rules exclude them with five.
                       p.SetDataBits(5);
                       p.SetStopBits(sbTwoStopBits);
                     },
                     "Unable to set com state: 22"},
        TRefusedCase{"dtr_handshake",
                     [](TComPort& p) { p.FlowControl().ControlDtr = dtrHandshake; },
                     "Unable to set com state: 22"},
        TRefusedCase{"rts_toggle_without_rs485",
                     [](TComPort& p) { p.FlowControl().ControlRts = rtsToggle; },
                     "Unable to set com state: 25"},
        // The pseudo-terminal forces eight data bits without parity: refused, not ignored.
        TRefusedCase{"seven_data_bits_on_a_pty", [](TComPort& p) { p.SetDataBits(7); },
                     "Unable to set com state: 22"},
        TRefusedCase{"mark_parity_on_a_pty", [](TComPort& p) { p.SetParity(prMark); },
                     "Unable to set com state: 22"},
        TRefusedCase{"no_receive_queue", [](TComPort& p) { p.SetReadBufSize(0); },
                     "Unable to set com state: 22"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComPortTest, OpenFailsForMissingBusyOrNonSerialDevices) {
  ports_.Map(COM2, "/nonexistent/ttyX");
  // /dev/null exists and can be opened but is no terminal, hence ENOTTY (25), where the missing
  // path gives ENOENT (2). Both count as a failure to open the port, EComHandle, and not as a
  // refused setting.
  ports_.Map(COM3, "/dev/null");
  const struct {
    TPortType port;
    const char* message;
  } cases[] = {{COM2, "Unable to open com port: 2"}, {COM3, "Unable to open com port: 25"}};
  for (const auto& c : cases) {
    TComPort port;
    ports_.Attach(port);
    bool opened = false;
    port.OnOpen = [&](TComPort*) { opened = true; };
    port.SetPort(c.port);
    EXPECT_EQ(MessageOf<EComHandle>([&] { port.Open(); }), c.message);
    EXPECT_FALSE(port.Connected());
    EXPECT_FALSE(opened);
  }
}

TEST_F(ComPortTest, ASecondOpenOfTheSameDeviceFailsUntilTheFirstCloses) {
  port_.Open();
  TComPort second;
  ports_.Attach(second);
  // Error 16 is EBUSY. The failed attempt leaves the second port usable: the same object opens
  // once the first has closed.
  EXPECT_EQ(MessageOf<EComHandle>([&] { second.Open(); }), "Unable to open com port: 16");
  EXPECT_FALSE(second.Connected());
  port_.Close();
  second.Open();
  EXPECT_TRUE(second.Connected());
}

TEST_F(ComPortTest, UnwaitedWriteFinishesAtOnceAndStaysRecorded) {
  port_.Open();
  // A write that ends at once answers its count rather than -1, yet its record stays until
  // WaitForLastIO takes it or the port is closed.
  EXPECT_EQ(port_.WriteStr("F7", false), 2);
  EXPECT_TRUE(port_.IsPending());
  EXPECT_EQ(pty_.Read(2), "F7");
  EXPECT_EQ(port_.WaitForLastIO(), 2);
  EXPECT_FALSE(port_.IsPending());
  EXPECT_EQ(port_.WaitForLastIO(), -2);
}

TEST_F(ComPortTest, WaitedWritesLeaveNoRecord) {
  port_.Open();
  EXPECT_EQ(port_.WriteStr("M3", true), 2);
  EXPECT_EQ(port_.WriteStr("", true), 0);
  EXPECT_FALSE(port_.IsPending());
  // Even an empty write leaves a record when nobody waited for it, so the next wait answers its
  // count of 0 and not -2.
  EXPECT_EQ(port_.WriteStr("", false), 0);
  EXPECT_EQ(port_.WaitForLastIO(), 0);
  EXPECT_EQ(pty_.Read(2), "M3");
}

TEST_F(ComPortTest, WaitForLastIOTakesTheMostRecentWriteFirst) {
  port_.Open();
  port_.WriteStr("F1", false);
  port_.WriteStr("F10", false);
  EXPECT_EQ(port_.WaitForLastIO(), 3);
  EXPECT_EQ(port_.WaitForLastIO(), 2);
  EXPECT_EQ(port_.WaitForLastIO(), -2);
}

TEST_F(ComPortTest, WritesToAStalledLineReturnAtOnceAndArriveInOrder) {
  // The added "x" is the write that found the line stopped: OpenStalled leaves it out of its
  // answer, but it goes out first when the line resumes.
  std::string sent = OpenStalled() + "x";
  for (char digit = '0'; digit <= '9'; ++digit) {
    const std::string command = std::string("F") + digit;
    EXPECT_EQ(port_.WriteStr(command, false), -1);
    sent += command;
  }
  Resume();
  EXPECT_EQ(pty_.Read(sent.size()), sent);
  // The most recent write is F9, two bytes long. The older records stay behind and are released
  // when the port is closed.
  EXPECT_EQ(port_.WaitForLastIO(), 2);
}

TEST_F(ComPortTest, AWriteOnAStalledLineEndsAtItsTimeOutWithWhatWasSent) {
  TComTimeouts timeouts;
  timeouts.WrTotalTOMultiplier = 1;
  timeouts.WrTotalTOConstant = 20;
  // The time-outs have to be set before OpenStalled opens the port, or the default ones would
  // hold.
  port_.SetTimeouts(timeouts);
  OpenStalled();
  // The limit is multiplier times length plus constant: 1 * 2 + 20 = 22 ms. Running out of time is
  // no failure here; the write answers the bytes sent so far, which are none.
  EXPECT_EQ(port_.WriteStr("F5", true), 0);
  EXPECT_EQ(port_.WaitForLastIO(), 0);  // the "x" that found the line stopped
}

TEST_F(ComPortTest, CloseCancelsWritesInProgressAndReleasesEveryRecord) {
  const std::string taken = OpenStalled();
  port_.WriteStr("F1", false);
  port_.Close();
  EXPECT_FALSE(port_.IsPending());
  EXPECT_FALSE(port_.Connected());
  port_.Open();
  // XonXoffOut outlives the close, so the reopened port may still be held by the earlier XOFF and
  // needs the XON.
  Resume();
  port_.WriteStr("F2", false);
  // The kept "x" and F1 were cancelled by Close, so neither may appear between the bytes taken
  // earlier and F2.
  EXPECT_EQ(pty_.ReadThrough("F2"), taken + "F2");
}

// Only the writes of the thread that aborts are cancelled; another thread's write goes on
// and is waited for.
TEST_F(ComPortTest, AbortLeavesAnotherThreadsWriteToFinish) {
  const std::string taken = OpenStalled();
  port_.WriteStr("F1", false);
  // The join makes sure that Q9 is queued behind this thread's writes before the abort begins. Its
  // thread has ended by then, and the write must still go on.
  std::thread([&] { port_.WriteStr("Q9", false); }).join();
  std::string received;
  // The line has to be resumed from another thread, because AbortAllIO blocks until Q9 has gone
  // out, and that cannot happen while the line is stopped.
  std::thread receiver([&] {
    Resume();
    received = pty_.ReadThrough("Q9");
  });
  port_.AbortAllIO();
  receiver.join();
  EXPECT_FALSE(port_.IsPending());
  // The line resumes while the abort runs, so this thread's own writes may or may not have
  // gone out before they were cancelled; the other thread's write always arrives, last.
  EXPECT_TRUE(received.starts_with(taken) && received.ends_with("Q9")) << received;
}

TEST_F(ComPortTest, AbortedWritesEndCancelled) {
  OpenStalled();
  port_.WriteStr("F1", false);
  port_.AbortAllIO();
  EXPECT_FALSE(port_.IsPending());
  EXPECT_TRUE(port_.Connected());
  // The cancelled writes are taken off the record by the abort itself, so no later wait reports
  // them, and the port stays open.
  EXPECT_EQ(port_.WaitForLastIO(), -2);
}

TEST_F(ComPortTest, ReceiveCountKeepsWithinTheQueueAndPurgeEmptiesIt) {
  port_.SetReadBufSize(16);
  port_.Open();
  // The length is given because a plain literal would end at the NUL. Four bytes are sent and
  // three are counted.
  pty_.Send(std::string("ab\0c", 4));  // received NUL bytes are discarded
  EXPECT_TRUE(WaitUntil([&] { return port_.InQue() == 3; }));
  pty_.Send(std::string(20, 'z'));
  // The queue would hold 3 + 20 = 23 bytes, but the count stops at the read buffer size of 16.
  // After the purge it is 0, so the 7 bytes beyond the limit may not turn up either.
  EXPECT_TRUE(WaitUntil([&] { return port_.InQue() == 16; }));
  port_.PurgeIn();
  EXPECT_EQ(port_.InQue(), 0);
  port_.PurgeOut();
}

TEST_F(ComPortTest, AVanishedReceiverFailsTheNextWriteAndAReopenRecovers) {
  port_.Open();
  pty_.CloseMaster();
  // Error 5 is EIO, which a terminal answers once its other end is gone. The failed write leaves
  // no record, and the Close that follows must not throw.
  EXPECT_EQ(MessageOf<EComIO>([&] { port_.WriteStr("F4", false); }), "Operation failed: 5");
  EXPECT_FALSE(port_.IsPending());
  port_.Close();

  TTestPty again;
  // The path is looked up at Open, so changing the map is enough to bring the attached port to the
  // new terminal.
  ports_.Map(COM1, again.Path());
  port_.Open();
  EXPECT_EQ(port_.WriteStr("F4", false), 2);
  EXPECT_EQ(again.Read(2), "F4");
}

TEST_F(ComPortTest, OperationsOnAClosedPortFailWithTheirOwnMessages) {
  const struct {
    const char* name;
    std::function<void()> action;
    const char* message;
  } cases[] = {
      {"WriteStr", [&] { port_.WriteStr("F1", false); }, "Operation failed: 9"},
      {"InQue", [&] { port_.InQue(); }, "Unable to read com status: 9"},
      {"PurgeIn", [&] { port_.PurgeIn(); }, "Unable to purge com: 9"},
      {"PurgeOut", [&] { port_.PurgeOut(); }, "Unable to purge com: 9"},
  };
  for (const auto& c : cases) {
    // Catching EComPort covers the different exception types these calls throw. Error 9 is EBADF,
    // the answer for a port without a device.
    EXPECT_EQ(MessageOf<EComPort>(c.action), c.message) << c.name;
  }
  // The refused WriteStr left no record, and WaitForLastIO answers -2 on a closed port where the
  // calls above throw.
  EXPECT_FALSE(port_.IsPending());
  EXPECT_EQ(port_.WaitForLastIO(), -2);
}

}  // namespace
}  // namespace comms
