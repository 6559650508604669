#pragma once

#include <string>

// What the service manager is told of the station's state, when one started it (systemd's
// notification socket); nothing otherwise.
namespace station {

// Listening, and the receiver's line opened or being looked for; status is shown by
// `systemctl status`.
void NotifyReady(const std::string& status);
void NotifyReloading();
void NotifyStopping();

}  // namespace station
