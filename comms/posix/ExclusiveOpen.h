#pragma once

#include <string>

namespace comms::posix {

// Whether another process holds the device open, as far as /proc lets this user see: a
// process of another user is invisible to one who is not root.
bool OthersHaveOpen(const std::string& devicePath);

}  // namespace comms::posix
