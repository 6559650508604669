#pragma once

#include <QColor>

// The lamp colours of the panel: grey for every channel but the chosen one, which is red.
inline const QColor kLampOff(0x80, 0x80, 0x80);
inline const QColor kLampOn(0xFF, 0x00, 0x00);
