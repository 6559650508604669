/*
 * Cuts the frequency text out of a caption and converts it to whole hertz in integers, so that no
 * rounding creeps in.
 */
#include "app/station/ChannelCaption.h"

#include <QRegularExpression>

namespace {

constexpr std::int64_t kHzPerMHz = 1'000'000;
constexpr int kDecimalsOfHz = 6;

}  // namespace

QString WithoutLeadingSpaces(QString text) {
  while (!text.isEmpty() && text.front() == ' ') text.remove(0, 1);
  return text;
}

QString FrequencyText(const QString& caption) {
  // A caption shorter than the prefix gives an empty text, which FrequencyHz answers with nullopt.
  return WithoutLeadingSpaces(caption).mid(5);
}

std::optional<std::int64_t> FrequencyHz(const QString& frequencyText) {
  // Labels are written by hand, so a decimal point counts as well as the comma.
  static const QRegularExpression pattern("^([0-9]{1,6})(?:[,.]([0-9]{1,6}))? MHz$");
  const QRegularExpressionMatch match = pattern.match(frequencyText);
  if (!match.hasMatch()) return std::nullopt;
  // Padded on the right, the decimals count hertz: "9125" becomes "912500", added to 137000000.
  // Without decimals the capture is empty and pads to zeros.
  const QString fraction = match.captured(2).leftJustified(kDecimalsOfHz, '0');
  return match.captured(1).toLongLong() * kHzPerMHz + fraction.toLongLong();
}
