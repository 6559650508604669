#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Reads back an integer stored as text. The text ends at its first zero byte. A leading "0x"
// or "0X" (with more after it) means hexadecimal, as "$" does. Then: any number of leading
// spaces, and either an optional sign with decimal digits in the signed 32-bit range, or "$"
// with hexadecimal digits whose value fits in 32 bits, taken as a two's-complement pattern
// ("$FFFFFFFF" is -1). Nothing may follow the digits. Anything else gives no value.
std::optional<int32_t> ParseInt32(std::string_view text);

// Decimal text that other programs wrote (a process id, a port number, a protocol argument):
// digits and nothing else, after a '-' where lowest is below zero, whose value lies between
// lowest and highest. Anything else, a blank or a '+' included, gives no value.
std::optional<int64_t> ParseDecimal(std::string_view text, int64_t lowest, int64_t highest);

// Signed decimal text: "-" before negative numbers, no blanks, no leading zeros.
std::string IntToText(int32_t value);

}  // namespace platform
