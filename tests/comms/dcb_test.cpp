/*
 * Compares the fields BuildDcb fills in with literal numbers, so a slip in the code's own
 * constants cannot hide behind the same constant here. The flag word is checked whole, one setting
 * at a time, and DtrControl and RtsControl are then run on built words to show that they undo the
 * encoding.
 */
#include "comms/Dcb.h"

#include <gtest/gtest.h>

namespace comms {
namespace {

TEST(BuildDcb, DefaultLineIsBinaryWithNulDiscardAndFixedCharacters) {
  const TDcb dcb = BuildDcb(br1200, prNone, sbOneStopBit, 8, TFlowControl{}, 1024);
  // The size in bytes of the Win32 DCB structure.
  EXPECT_EQ(dcb.DCBlength, 28u);
  EXPECT_EQ(dcb.BaudRate, 1200u);
  // Bits 0x0001 and 0x0800, which remain set in each flag case further down.
  EXPECT_EQ(dcb.Flags, 0x0801u);
  EXPECT_EQ(dcb.XonLim, 256);
  EXPECT_EQ(dcb.XoffLim, 1);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, 0);
  EXPECT_EQ(dcb.StopBits, 0);
  // 17 and 19 are the ASCII control codes DC1 and DC3, the usual XON and XOFF.
  EXPECT_EQ(dcb.XonChar, 17);
  EXPECT_EQ(dcb.XoffChar, 19);
  EXPECT_EQ(dcb.ErrorChar, 0);
  EXPECT_EQ(dcb.EofChar, 0);
  EXPECT_EQ(dcb.EvtChar, 0);
  EXPECT_EQ(dcb.wReserved, 0);
  EXPECT_EQ(dcb.wReserved1, 0);
}

// Each speed beside its own name, as the line's documentation lists them: a table that
// followed the ordinals would agree with the code's own table even when names and speeds slip.
TEST(BuildDcb, EachBaudRateGivesItsOwnSpeed) {
  const struct {
    TBaudRate rate;
    uint32_t baud;
  } cases[] = {{br110, 110},      {br300, 300},     {br600, 600},     {br1200, 1200},
               {br2400, 2400},    {br4800, 4800},   {br9600, 9600},   {br14400, 14400},
               {br19200, 19200},  {br38400, 38400}, {br56000, 56000}, {br57600, 57600},
               {br115200, 115200}};
  for (const auto& c : cases) {
    EXPECT_EQ(BuildDcb(c.rate, prNone, sbOneStopBit, 8, {}, 1024).BaudRate, c.baud) << c.baud;
  }
}

struct TFlagCase {
  // Becomes the suffix of the generated test's name, so it has to be unique and made of letters,
  // digits or underscores.
  const char* name;
  TParity parity;
  TFlowControl flow;
  uint32_t flags;
};

class DcbFlags : public testing::TestWithParam<TFlagCase> {};

TEST_P(DcbFlags, FlagWord) {
  const TFlagCase& c = GetParam();
  const TDcb dcb = BuildDcb(br9600, c.parity, sbOneStopBit, 8, c.flow, 1024);
  // The whole word is compared, so a stray bit fails as surely as a missing one.
  EXPECT_EQ(dcb.Flags, c.flags);
  EXPECT_EQ(dcb.Parity, c.parity);
}

// Each row adds its setting to 0x0801: any parity adds 0x0002, whichever kind it is. DTR is a
// two-bit field from bit 4, so handshake, ordinal 2, adds 0x0020; RTS is one from bit 12, so
// toggle, ordinal 3, adds 0x3000. Flow lists that stop early leave the remaining members at their
// defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, DcbFlags,
    testing::Values(
        TFlagCase{"odd", prOdd, {}, 0x0803}, TFlagCase{"even", prEven, {}, 0x0803},
        TFlagCase{"mark", prMark, {}, 0x0803}, TFlagCase{"space", prSpace, {}, 0x0803},
        TFlagCase{"cts", prNone, {true, false, dtrDisable, rtsDisable, false, false}, 0x0805},
        TFlagCase{"dsr", prNone, {false, true, dtrDisable, rtsDisable, false, false}, 0x0809},
        TFlagCase{"dtrEnable", prNone, {false, false, dtrEnable, rtsDisable}, 0x0811},
        TFlagCase{"dtrHandshake", prNone, {false, false, dtrHandshake}, 0x0821},
        TFlagCase{"rtsEnable", prNone, {false, false, dtrDisable, rtsEnable}, 0x1801},
        TFlagCase{"rtsHandshake", prNone, {false, false, dtrDisable, rtsHandshake}, 0x2801},
        TFlagCase{"rtsToggle", prNone, {false, false, dtrDisable, rtsToggle}, 0x3801},
        TFlagCase{"xonOut", prNone, {false, false, dtrDisable, rtsDisable, true, false}, 0x0901},
        TFlagCase{"xonIn", prNone, {false, false, dtrDisable, rtsDisable, false, true}, 0x0A01}),
    [](const auto& info) { return std::string(info.param.name); });

// Every DTR and RTS setting comes back out of a flag word whose other bits are all set, so a
// decoder that reads a neighbouring bit or a narrower field shows.
TEST(DtrRtsControl, DecodeWhatTheBuilderEncoded) {
  for (const TDtrFlowControl dtr : {dtrDisable, dtrEnable, dtrHandshake}) {
    for (const TRtsFlowControl rts : {rtsDisable, rtsEnable, rtsHandshake, rtsToggle}) {
      const TDcb dcb =
          BuildDcb(br9600, prOdd, sbOneStopBit, 8, {true, true, dtr, rts, true, true}, 1024);
      EXPECT_EQ(DtrControl(dcb), dtr) << int{dtr} << "/" << int{rts};
      EXPECT_EQ(RtsControl(dcb), rts) << int{dtr} << "/" << int{rts};
    }
  }
  TDcb every{};
  // The reverse case: both fields are zero and all other bits are one, so a decoder that picks up
  // a neighbour returns something other than disable.
  every.Flags = ~uint32_t{0} & ~(kDcbDtrControlMask | kDcbRtsControlMask);
  EXPECT_EQ(DtrControl(every), dtrDisable);
  EXPECT_EQ(RtsControl(every), rtsDisable);
}

TEST(BuildDcb, XonLimIsAQuarterOfTheWriteBufferInSixteenBits) {
  const struct {
    int32_t writeBufSize;
    // The division rounds down, so 1023 gives 255 and 2 gives 0. For 0x50000 the quarter is
    // 0x14000, of which the sixteen-bit field keeps 0x4000.
    uint16_t xonLim;
  } cases[] = {{1024, 256}, {1023, 255}, {2, 0}, {0x50000, 0x4000}};
  for (const auto& c : cases) {
    EXPECT_EQ(BuildDcb(br9600, prNone, sbOneStopBit, 8, {}, c.writeBufSize).XonLim, c.xonLim)
        << c.writeBufSize;
  }
}

TEST(BuildDcb, SizeParityAndStopBitsAreCarriedAsOrdinals) {
  const TDcb dcb = BuildDcb(br9600, prSpace, sbTwoStopBits, 7, {}, 1024);
  EXPECT_EQ(dcb.ByteSize, 7);
  EXPECT_EQ(dcb.Parity, 4);
  EXPECT_EQ(dcb.StopBits, 2);
  // The field holds the ordinal, not the number of stop bits: 0 is one, 1 is one and a half, 2 is
  // two.
  EXPECT_EQ(BuildDcb(br9600, prNone, sbOne5StopBits, 5, {}, 1024).StopBits, 1);
}

}  // namespace
}  // namespace comms
