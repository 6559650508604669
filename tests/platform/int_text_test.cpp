/*
 * Pins down which texts the integer functions of platform accept. ParseInt32 is the lenient
 * reader, taking leading spaces, a plus sign and hexadecimal, while ParseDecimal takes plain
 * decimal digits with an optional minus and checks the number against bounds given by the caller.
 * Both answer with an empty optional when they refuse a text. IntToText is tested last by feeding
 * its output back to ParseInt32.
 */
#include "platform/IntText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct ParseCase {
  std::string Text;
  // Empty when the text must be refused; there is no clamping to the nearest value.
  std::optional<int32_t> Expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << '"' << c.Text << '"';
}

class ParseInt32Test : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseInt32Test, ReadsBackStoredText) {
  EXPECT_EQ(platform::ParseInt32(GetParam().Text), GetParam().Expected);
}

// The limit applies to the value, not to the number of digits: leading zeros before 2147483647
// still give kMax, while 2147483648 is one too many and is refused.
INSTANTIATE_TEST_SUITE_P(
    Decimal, ParseInt32Test,
    ::testing::Values(ParseCase{"0", 0}, ParseCase{"111", 111}, ParseCase{"-5", -5},
                      ParseCase{"+7", 7}, ParseCase{"-0", 0}, ParseCase{"007", 7},
                      ParseCase{"2147483647", kMax}, ParseCase{"-2147483648", kMin},
                      ParseCase{"2147483648", std::nullopt}, ParseCase{"-2147483649", std::nullopt},
                      ParseCase{"99999999999999999999", std::nullopt},
                      ParseCase{"0000000000002147483647", kMax}));

// Hexadecimal digits give the 32-bit pattern of the result, so $80000000 is kMin and $FFFFFFFF is
// -1. $100000000 needs a 33rd bit and is refused, but $000000001 has nine digits and is still 1. A
// sign cannot be combined with a prefix.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, ParseInt32Test,
    ::testing::Values(ParseCase{"$1F", 31}, ParseCase{"0x1F", 31}, ParseCase{"0X1f", 31},
                      ParseCase{"$abcDEF", 0xABCDEF}, ParseCase{"$7FFFFFFF", kMax},
                      ParseCase{"$80000000", kMin}, ParseCase{"$FFFFFFFF", -1},
                      ParseCase{"0xFFFFFFFF", -1}, ParseCase{"$000000001", 1},
                      ParseCase{"$100000000", std::nullopt}, ParseCase{"$", std::nullopt},
                      ParseCase{"0x", std::nullopt}, ParseCase{"0x-1", std::nullopt},
                      ParseCase{"-$1", std::nullopt}, ParseCase{"$1G", std::nullopt},
                      ParseCase{"1F", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    BlanksAndJunk, ParseInt32Test,
    ::testing::Values(ParseCase{" 42", 42}, ParseCase{"   -42", -42}, ParseCase{"  $1F", 31},
                      // "0x" counts only at the very start, before any blank.
                      ParseCase{" 0x1F", std::nullopt}, ParseCase{"42 ", std::nullopt},
                      ParseCase{"\t42", std::nullopt}, ParseCase{"4 2", std::nullopt},
                      ParseCase{"- 4", std::nullopt}, ParseCase{"", std::nullopt},
                      ParseCase{"   ", std::nullopt}, ParseCase{"-", std::nullopt},
                      ParseCase{"abc", std::nullopt}, ParseCase{"42abc", std::nullopt},
                      ParseCase{"1.5", std::nullopt}, ParseCase{"++1", std::nullopt}));

// An octal escape ends after three digits, so "0x\0001"s is 0x, a zero byte and '1'. The text
// stops at the zero byte, which leaves a prefix without digits there and an empty text in
// "\00042"s.
INSTANTIATE_TEST_SUITE_P(ZeroByteEndsText, ParseInt32Test,
                         ::testing::Values(ParseCase{"42\0junk"s, 42},
                                           ParseCase{"0x\0001"s, std::nullopt},
                                           ParseCase{"\00042"s, std::nullopt}));

struct DecimalCase {
  std::string Text;
  // Both bounds belong to the range: 65535 passes for 0..65535 and 65536 does not.
  int64_t Lowest;
  int64_t Highest;
  std::optional<int64_t> Expected;
};

// Prints the bounds as well, because the same text occurs with different ones: "0" is accepted
// from 0 up but refused from 1 up.
void PrintTo(const DecimalCase& c, std::ostream* os) {
  *os << '"' << c.Text << "\" in " << c.Lowest << ".." << c.Highest;
}

class ParseDecimalTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(ParseDecimalTest, ReadsExactlyTheDigitsInRange) {
  const DecimalCase& c = GetParam();
  EXPECT_EQ(platform::ParseDecimal(c.Text, c.Lowest, c.Highest), c.Expected);
}

constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

// Whether a minus is accepted depends on the bounds as well: "-0" is refused for 0..65535 but
// reads as 0 over the whole signed 64-bit range.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDecimalTest,
    ::testing::Values(
        // A port number: no sign at all, the top of the range included.
        DecimalCase{"4532", 0, 65535, 4532}, DecimalCase{"65535", 0, 65535, 65535},
        DecimalCase{"65536", 0, 65535, std::nullopt}, DecimalCase{"-0", 0, 65535, std::nullopt},
        DecimalCase{"+1", 0, 65535, std::nullopt}, DecimalCase{"0", 0, 65535, 0},
        // A process id: the lowest bound counts too.
        DecimalCase{"0", 1, kMax, std::nullopt}, DecimalCase{"1", 1, kMax, 1},
        // The whole signed 64-bit range, and one past either end.
        DecimalCase{"-9223372036854775808", kMin64, kMax64, kMin64},
        DecimalCase{"9223372036854775807", kMin64, kMax64, kMax64},
        DecimalCase{"-9223372036854775809", kMin64, kMax64, std::nullopt},
        DecimalCase{"9223372036854775808", kMin64, kMax64, std::nullopt},
        DecimalCase{"99999999999999999999999", kMin64, kMax64, std::nullopt},
        DecimalCase{"-0", kMin64, kMax64, 0}, DecimalCase{"-", kMin64, kMax64, std::nullopt},
        // Nothing but the digits.
        DecimalCase{" 1", kMin64, kMax64, std::nullopt},
        DecimalCase{"1\n", kMin64, kMax64, std::nullopt},
        DecimalCase{"12a", kMin64, kMax64, std::nullopt},
        DecimalCase{"", kMin64, kMax64, std::nullopt},
        DecimalCase{"--1", kMin64, kMax64, std::nullopt},
        DecimalCase{"0x10", kMin64, kMax64, std::nullopt}));

TEST(IntToTextTest, WritesSignedDecimalThatReadsBack) {
  for (const int32_t value : {0, 7, -1, 111, -522, kMax, kMin}) {
    const std::string text = platform::IntToText(value);
    EXPECT_EQ(platform::ParseInt32(text), value) << text;
  }
  // The round trip alone would also pass for a text like $200, which ParseInt32 reads as 512, so
  // the exact text is compared too. The minimum is written as a subtraction because 2147483648
  // does not fit a 32-bit int literal.
  EXPECT_EQ(platform::IntToText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(platform::IntToText(512), "512");
}

}  // namespace
