#pragma once

#include <QString>
#include <optional>
#include <string>

// A channel by its number: 0..9 are the first bank's, 10..19 the second's. Its name is its
// bank's letter ("F" the first, "M" the second) and its digit, "M3" for channel 13. The name is
// the receiver's command for the channel and begins its button's caption; the names of its
// button and its lamp begin with it ("M3Bt", "M3S").
class TChannel {
 public:
  static constexpr int kPerBank = 10;
  static constexpr int kCount = 2 * kPerBank;

  // number is 0..kCount - 1.
  constexpr explicit TChannel(int number) : number_(number) {}
  static constexpr TChannel InBank(bool secondBank, int digit) {
    return TChannel((secondBank ? kPerBank : 0) + digit);
  }

  // The channel whose name begins the caption after its leading spaces; empty when the caption
  // begins with neither bank's letter. A letter without a digit after it is a design fault,
  // thrown as platform::Exception.
  static std::optional<TChannel> OfCaption(const QString& caption);

  constexpr int Number() const { return number_; }
  constexpr bool InSecondBank() const { return number_ >= kPerBank; }
  constexpr int Digit() const { return number_ % kPerBank; }
  // The channel step away in the same bank, held at the bank's ends.
  TChannel StepInBank(int step) const;

  QString Name() const;
  std::string Command() const { return Name().toStdString(); }
  QString ButtonName() const { return Name() + "Bt"; }
  QString LampName() const { return Name() + "S"; }

  friend constexpr bool operator==(TChannel, TChannel) = default;

 private:
  int number_;
};
