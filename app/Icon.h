#pragma once

#include <QIcon>

// The panel's window icon: a yellow frequency bar on black above a silver plate and a red
// lamp, in every size rendered from the program's one icon picture.
QIcon PanelIcon();
