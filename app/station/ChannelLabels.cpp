/*
 * Builds the key of a second-bank label and the caption made from its text.
 */
#include "app/station/ChannelLabels.h"

#include "core/Text.h"

namespace {

// Counts the whole caption: "M1 - 137,10 MHz" has 15 characters and stays plain, while "137,9125"
// makes 17 and is indented.
constexpr int kLongestPlainCaption = 15;

}  // namespace

std::string LabelKey(QChar digit) {
  return "m" + QString(digit).toStdString();
}

QString SecondBankCaption(QChar digit, std::string_view label) {
  QString caption = QString("M") + digit + " - " + core::TextFromBytes(label) + " MHz";
  if (caption.size() > kLongestPlainCaption) caption.prepend("   ");
  return caption;
}
