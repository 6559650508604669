// The second bank's captions from a channel-label file: whatever the file holds, a click on
// button M<digit> selects that channel, the display then shows the file's text and " MHz",
// the frequency read back from it is the label's number or none, and only a caption longer
// than the button's plain width is set off by three spaces.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/station/ChannelCaption.h"
#include "app/station/ChannelLabels.h"
#include "core/Text.h"
#include "fuzz/Check.h"
#include "fuzz/IniRules.h"
#include "platform/IniFile.h"

namespace {

// Digits, then at most one ',' or '.' with more digits, one to six on each side, in Hz.
std::optional<int64_t> ExpectedHz(std::string_view label) {
  const std::size_t separator = label.find_first_of(",.");
  const std::string_view whole = label.substr(0, separator);
  const std::string_view fraction =
      separator == std::string_view::npos ? std::string_view() : label.substr(separator + 1);
  const auto digits = [](std::string_view part) {
    return !part.empty() && part.size() <= 6 &&
           part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (!digits(whole) || (separator != std::string_view::npos && !digits(fraction))) {
    return std::nullopt;
  }
  int64_t hz = std::stoll(std::string(whole)) * 1'000'000;
  int64_t scale = 100'000;
  for (const char c : fraction) {
    hz += (c - '0') * scale;
    scale /= 10;
  }
  return hz;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const platform::TIniText labels(file);
  const fuzz::TValues expected = fuzz::ExpectedValues(file);
  for (char d = '0'; d <= '9'; ++d) {
    const QChar digit(d);
    const std::string_view label =
        platform::ReadProfileValue(labels, kLabelSection, LabelKey(digit)).value_or("");
    const auto written = expected.find({"frekvence", std::string("m") + d});
    FUZZ_CHECK(label == (written == expected.end() ? "" : fuzz::ReaderValue(written->second)));

    const QString caption = SecondBankCaption(digit, label);
    const QString plain = WithoutLeadingSpaces(caption);
    FUZZ_CHECK(plain.left(2) == QString("M") + digit);
    FUZZ_CHECK(FrequencyText(caption) == core::TextFromBytes(label) + " MHz");
    FUZZ_CHECK(FrequencyHz(FrequencyText(caption)) == ExpectedHz(label));
    FUZZ_CHECK(caption.size() - plain.size() == (plain.size() > 15 ? 3 : 0));
  }
  return 0;
}
