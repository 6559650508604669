// systemd names the journal's stream in JOURNAL_STREAM as "<device>:<inode>"; standard error is
// that stream only when its own device and inode match, not merely because the variable is
// inherited from a service by a program it started with other streams.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "station/Log.h"

namespace station {

bool StandardErrorIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  struct stat status {};
  if (!stream || ::fstat(STDERR_FILENO, &status) != 0) return false;
  return std::string(stream) == std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

}  // namespace station
