/*
 * Reads whole numbers from text, giving nothing instead of a wrong number when a character doesn't
 * fit or the value is out of range. Hexadecimal and decimal share one digit loop that builds an
 * unsigned magnitude up to a limit; the callers deal with prefix and sign.
 */
#include "platform/IntText.h"

#include <algorithm>
#include <limits>

namespace platform {

namespace {

std::optional<int> DigitValue(char c, int base) {
  // Starting at base makes any other character fail the check below, as does 'a' (10) in base 10.
  int digit = base;
  if (c >= '0' && c <= '9') digit = c - '0';
  if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
  if (digit >= base) return std::nullopt;
  return digit;
}

// At least one digit and nothing else; nullopt once the value passes limit.
std::optional<uint64_t> ParseDigits(std::string_view digits, int base, uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : digits) {
    const std::optional<int> digit = DigitValue(c, base);
    if (!digit) return std::nullopt;
    const auto digitValue = static_cast<uint64_t>(*digit);
    // Checked before multiplying, so value can't overflow. With limit 2147483647 and value
    // 214748364, a 7 still fits, but an 8 lowers the quotient to 214748363 and is refused.
    if (digitValue > limit || value > (limit - digitValue) / static_cast<uint64_t>(base)) {
      return std::nullopt;
    }
    value = value * static_cast<uint64_t>(base) + digitValue;
  }
  return value;
}

std::optional<int32_t> ParseHex(std::string_view digits) {
  const std::optional<uint64_t> pattern =
      ParseDigits(digits, 16, std::numeric_limits<uint32_t>::max());
  if (!pattern) return std::nullopt;
  // Hex digits are a 32-bit pattern, so "$FFFFFFFF" reads as -1.
  return static_cast<int32_t>(static_cast<uint32_t>(*pattern));
}

}  // namespace

std::optional<int32_t> ParseInt32(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  // Tested before spaces are skipped: " 0x10" goes on as decimal and fails at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseHex(text.substr(2));
  }
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  if (text.starts_with('$')) return ParseHex(text.substr(1));
  // A stored number may carry a '+', but only in place of a '-'.
  if (text.starts_with('+') && !text.substr(1).starts_with('-')) text.remove_prefix(1);
  const std::optional<int64_t> value =
      ParseDecimal(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<int32_t>(*value);
}

std::optional<int64_t> ParseDecimal(std::string_view text, int64_t lowest, int64_t highest) {
  const bool negative = lowest < 0 && text.starts_with('-');
  if (negative) text.remove_prefix(1);
  // The magnitude of the most negative value is one more than that of the most positive.
  const uint64_t limit = negative ? uint64_t{0} - static_cast<uint64_t>(lowest)
                                  : static_cast<uint64_t>(std::max<int64_t>(highest, 0));
  const std::optional<uint64_t> magnitude = ParseDigits(text, 10, limit);
  if (!magnitude) return std::nullopt;
  // Negating while unsigned lets even the lowest int64_t through without signed overflow.
  const auto value = static_cast<int64_t>(negative ? uint64_t{0} - *magnitude : *magnitude);
  // The limit bounds only the magnitude; with lowest 1, a "0" is caught here.
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

std::string IntToText(int32_t value) {
  return std::to_string(value);
}

}  // namespace platform
