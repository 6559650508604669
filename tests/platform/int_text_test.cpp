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
  std::optional<int32_t> Expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << '"' << c.Text << '"';
}

class ParseInt32Test : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseInt32Test, ReadsBackStoredText) {
  EXPECT_EQ(platform::ParseInt32(GetParam().Text), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Decimal, ParseInt32Test,
    ::testing::Values(ParseCase{"0", 0}, ParseCase{"111", 111}, ParseCase{"-5", -5},
                      ParseCase{"+7", 7}, ParseCase{"-0", 0}, ParseCase{"007", 7},
                      ParseCase{"2147483647", kMax}, ParseCase{"-2147483648", kMin},
                      ParseCase{"2147483648", std::nullopt}, ParseCase{"-2147483649", std::nullopt},
                      ParseCase{"99999999999999999999", std::nullopt},
                      ParseCase{"0000000000002147483647", kMax}));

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

INSTANTIATE_TEST_SUITE_P(ZeroByteEndsText, ParseInt32Test,
                         ::testing::Values(ParseCase{"42\0junk"s, 42},
                                           ParseCase{"0x\0001"s, std::nullopt},
                                           ParseCase{"\00042"s, std::nullopt}));

TEST(IntToTextTest, WritesSignedDecimalThatReadsBack) {
  for (const int32_t value : {0, 7, -1, 111, -522, kMax, kMin}) {
    const std::string text = platform::IntToText(value);
    EXPECT_EQ(platform::ParseInt32(text), value) << text;
  }
  EXPECT_EQ(platform::IntToText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(platform::IntToText(512), "512");
}

}  // namespace
