#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// A channel button's caption: optional leading spaces, the bank letter and digit, " - ", the
// frequency in MHz with a decimal comma, and " MHz" ("   F5 - 137,9125 MHz").

QString WithoutLeadingSpaces(QString text);

// What the display shows for a channel: the caption after the leading spaces and the
// five-character prefix ("F1 - "), for example "137,10 MHz".
QString FrequencyText(const QString& caption);

// The frequency a channel's display text names, in Hz: "137,9125 MHz" is 137912500. Empty
// when the text names none, as for a second-bank button without a label.
std::optional<std::int64_t> FrequencyHz(const QString& frequencyText);
