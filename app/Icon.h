#pragma once

#include <QIcon>

// The panel's window icon: a yellow frequency bar on black above a red lamp.
QIcon PanelIcon();
