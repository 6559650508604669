// Integer read-back: ParseInt32 against the standard library's own digit reading, and every
// number written as text reads back as itself.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "fuzz/Check.h"
#include "platform/IntText.h"

namespace {

// The whole of digits as a number of type T in base, or nothing.
template <typename T>
std::optional<T> WholeNumber(std::string_view digits, int base) {
  T value{};
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// The read-back rules stated plainly: "0x"/"0X" with more after it, or "$" after leading
// spaces, introduce a 32-bit hexadecimal pattern without a sign; otherwise leading spaces and
// an optional '+' or '-' before decimal digits in the signed 32-bit range.
std::optional<int32_t> Expected(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::optional<uint32_t> pattern;
  if (text.size() > 2 && (text.starts_with("0x") || text.starts_with("0X"))) {
    pattern = WholeNumber<uint32_t>(text.substr(2), 16);
  } else {
    while (text.starts_with(' ')) text.remove_prefix(1);
    if (!text.starts_with('$')) {
      // from_chars takes '-' but not '+'; a '+' is one sign, never two.
      if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
      }
      return WholeNumber<int32_t>(text, 10);
    }
    pattern = WholeNumber<uint32_t>(text.substr(1), 16);
  }
  if (!pattern) return std::nullopt;
  return static_cast<int32_t>(*pattern);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<int32_t> value = platform::ParseInt32(text);
  FUZZ_CHECK(value == Expected(text));
  if (value) FUZZ_CHECK(platform::ParseInt32(platform::IntToText(*value)) == value);

  if (size >= sizeof(int32_t)) {
    int32_t written;
    std::memcpy(&written, data, sizeof written);
    const std::string textual = platform::IntToText(written);
    FUZZ_CHECK(platform::ParseInt32(textual) == written);
    FUZZ_CHECK(textual == std::to_string(written));
  }
  return 0;
}
