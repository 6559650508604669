#pragma once

#include <QSize>

// The window's client size as designed, which holds both banks; no stored size makes it
// smaller. The one-bank layout needs less width, and may be made as narrow as
// kOneBankMinWidth.
inline constexpr QSize kDesignedSize(522, 512);
inline constexpr int kOneBankMinWidth = 400;
