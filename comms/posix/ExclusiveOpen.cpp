// The look for other openers of a line before the device takes it: through every process's
// descriptors in /proc, since the system keeps no count of a terminal's openers.
#include "comms/posix/ExclusiveOpen.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace comms::posix {
namespace {

struct TCloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};
using TFolder = std::unique_ptr<DIR, TCloseFolder>;

TFolder OpenFolder(const std::string& path) {
  return TFolder(::opendir(path.c_str()));
}

bool IsProcessFolder(const char* name) {
  for (const char* c = name; *c != 0; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  return *name != 0;
}

// Whether any descriptor of the process in /proc/<pid> is the device.
bool ProcessHasOpen(const std::string& process, dev_t device) {
  const std::string folder = "/proc/" + process + "/fd";
  const TFolder descriptors = OpenFolder(folder);
  if (descriptors == nullptr) return false;
  while (const dirent* entry = ::readdir(descriptors.get())) {
    struct stat info {};
    if (entry->d_name[0] == '.') continue;
    if (::stat((folder + "/" + entry->d_name).c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
        info.st_rdev == device) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool OthersHaveOpen(const std::string& devicePath) {
  struct stat target {};
  if (::stat(devicePath.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) return false;
  const std::string self = std::to_string(::getpid());
  const TFolder processes = OpenFolder("/proc");
  if (processes == nullptr) return false;
  while (const dirent* entry = ::readdir(processes.get())) {
    if (!IsProcessFolder(entry->d_name) || self == entry->d_name) continue;
    if (ProcessHasOpen(entry->d_name, target.st_rdev)) return true;
  }
  return false;
}

}  // namespace comms::posix
