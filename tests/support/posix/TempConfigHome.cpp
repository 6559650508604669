/*
 * Points XDG_CONFIG_HOME at the fresh folder, which exists already because folder_ is declared
 * before xdg_.
 */
#include "tests/support/posix/TempConfigHome.h"

TTempConfigHome::TTempConfigHome() : xdg_("XDG_CONFIG_HOME", folder_.Path().c_str()) {}
