/*
 * Converts captions to channel numbers and channel numbers to names, both by way of the same two
 * bank letters.
 */
#include "app/station/Channel.h"

#include <algorithm>

#include "app/station/ChannelCaption.h"
#include "platform/Exception.h"

namespace {

// Indexed by a bool: false picks the first bank's letter, true the second's.
constexpr char kBankLetters[] = {'F', 'M'};

// The channel digit of a caption; a caption without one is a design fault worth reporting.
int DigitValue(const QString& digit) {
  // The size test comes first: a caption of just "F" gives an empty digit, and digit[0] must not
  // be read then.
  if (digit.size() != 1 || !digit[0].isDigit()) {
    throw platform::Exception("'" + digit.toStdString() + "' is not a valid integer value");
  }
  return digit[0].digitValue();
}

}  // namespace

std::optional<TChannel> TChannel::OfCaption(const QString& caption) {
  // Two characters are enough: "  M3 - " gives "M3", so the second bank and digit 3, channel 13.
  const QString name = WithoutLeadingSpaces(caption).left(2);
  for (const bool secondBank : {false, true}) {
    if (name.startsWith(QChar(kBankLetters[secondBank]))) {
      return InBank(secondBank, DigitValue(name.mid(1, 1)));
    }
  }
  return std::nullopt;
}

TChannel TChannel::StepInBank(int step) const {
  // Clamping the digit rather than the number keeps the bank: from channel 18 a step of 5 gives
  // digit 13, held at 9, so channel 19.
  return InBank(InSecondBank(), std::clamp(Digit() + step, 0, kPerBank - 1));
}

QString TChannel::Name() const {
  return QChar(kBankLetters[InSecondBank()]) + QString::number(Digit());
}
