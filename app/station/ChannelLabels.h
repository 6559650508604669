#pragma once

#include <QChar>
#include <QString>
#include <string>
#include <string_view>

// The channel-label file keeps the text of second-bank button M<digit> under key "m<digit>"
// of this section.
inline constexpr std::string_view kLabelSection = "frekvence";
std::string LabelKey(QChar digit);

// The caption of button M<digit> for its text from the channel-label file (8-bit text).
// A caption longer than the button's plain width starts with three spaces, as designed.
QString SecondBankCaption(QChar digit, std::string_view label);
