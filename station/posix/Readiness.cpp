/*
 * Reports the station's state to the service manager through sd_notify, whose result is ignored,
 * so a failed notification doesn't disturb the caller.
 */
#include <systemd/sd-daemon.h>

#include "station/Readiness.h"

namespace station {

void NotifyReady(const std::string& status) {
  // The 0 leaves NOTIFY_SOCKET in the environment, so that later notifications still find the
  // socket.
  sd_notify(0, ("READY=1\nSTATUS=" + status).c_str());
}

void NotifyReloading() {
  sd_notify(0, "RELOADING=1");
}

void NotifyStopping() {
  sd_notify(0, "STOPPING=1");
}

}  // namespace station
