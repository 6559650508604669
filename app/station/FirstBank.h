#pragma once

#include <array>

// The first bank's captions as the window is designed (the second bank shows them too until
// its labels are read). Free of Qt, so that the receiver simulator names each command's
// frequency from the same captions.
inline constexpr std::array<const char*, 10> kFirstBankCaptions = {
    "F0 - 137,20 MHz", "F1 - 137,10 MHz",      "F2 - 137,40 MHz", "F3 - 137,50 MHz",
    "F4 - 137,62 MHz", "   F5 - 137,9125 MHz", "F6 - 137,30 MHz", "F7 - 137,70 MHz",
    "F8 - 137,80 MHz", "F9 - 137,85 MHz",
};
