// The second bank's captions from a channel-label file: whatever the file holds, a click on
// button M<digit> selects that channel, the display then shows the file's text and " MHz",
// and only a caption longer than the button's plain width is set off by three spaces.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/ChannelLabels.h"
#include "fuzz/Check.h"
#include "fuzz/IniRules.h"
#include "platform/IniFile.h"
#include "ui/Text.h"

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
    // What the panel reads back from a caption: the channel from its first two characters and
    // the display text from the sixth on, both after the leading spaces.
    qsizetype spaces = 0;
    while (spaces < caption.size() && caption[spaces] == ' ') ++spaces;
    const QString shown = caption.mid(spaces);
    FUZZ_CHECK(shown.left(2) == QString("M") + digit);
    FUZZ_CHECK(shown.mid(5) == ui::TextFromBytes(label) + " MHz");
    FUZZ_CHECK(spaces == (shown.size() > 15 ? 3 : 0));
  }
  return 0;
}
