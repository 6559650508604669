#include "comms/posix/LineLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace comms::posix {
namespace {

constexpr const char* kLockFolders[] = {"/run/lock", "/var/lock"};

std::string LockFolder() {
  for (const char* folder : kLockFolders) {
    struct stat info {};
    if (::stat(folder, &info) == 0 && S_ISDIR(info.st_mode)) return folder;
  }
  return {};
}

// The process id in a lock file, or 0 when it holds none that could be a process.
pid_t LockOwner(const std::string& path) {
  char text[32] = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t length = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (length <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return end != text && pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

bool Running(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Writes a lock file for this process under a temporary name and links it to path, which
// fails when path exists, so two programs never both believe they took the lock. Answers
// 0 or the errno value of the failed step.
int CreateLock(const std::string& folder, const std::string& path) {
  std::string temporary = folder + "/LTMP.XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno;
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
  const bool written = ::fchmod(fd, 0644) == 0 && ::write(fd, text, length) == length;
  int error = written ? 0 : errno;
  ::close(fd);
  if (error == 0 && ::link(temporary.c_str(), path.c_str()) != 0) error = errno;
  ::unlink(temporary.c_str());
  return error;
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
  DIR* descriptors = ::opendir(folder.c_str());
  if (descriptors == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(descriptors)) {
    struct stat info {};
    if (entry->d_name[0] == '.') continue;
    if (::stat((folder + "/" + entry->d_name).c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
        info.st_rdev == device) {
      found = true;
      break;
    }
  }
  ::closedir(descriptors);
  return found;
}

}  // namespace

std::string LineLockPath(const std::string& devicePath) {
  const std::string folder = LockFolder();
  if (folder.empty()) return {};
  char* resolved = ::realpath(devicePath.c_str(), nullptr);
  std::string name = resolved != nullptr ? resolved : devicePath;
  std::free(resolved);
  constexpr std::string_view kDevices = "/dev/";
  if (name.starts_with(kDevices)) name.erase(0, kDevices.size());
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return folder + "/LCK.." + name;
}

int TLineLock::Take(const std::string& devicePath) {
  Release();
  const std::string path = LineLockPath(devicePath);
  if (path.empty()) return 0;
  const std::string folder = path.substr(0, path.rfind('/'));
  // A stale lock is removed and the taking tried once more; a program that takes it in
  // between wins.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int error = CreateLock(folder, path);
    if (error == 0) {
      path_ = path;
      return 0;
    }
    if (error != EEXIST) return 0;  // a folder we may not write guards nothing for anybody
    const pid_t owner = LockOwner(path);
    if (owner != 0 && Running(owner)) return EBUSY;
    ::unlink(path.c_str());
  }
  return EBUSY;
}

void TLineLock::Release() {
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

TLineLock::~TLineLock() {
  Release();
}

TLineLock::TLineLock(TLineLock&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TLineLock& TLineLock::operator=(TLineLock&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

bool OthersHaveOpen(const std::string& devicePath) {
  struct stat target {};
  if (::stat(devicePath.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) return false;
  const std::string self = std::to_string(::getpid());
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(processes)) {
    if (!IsProcessFolder(entry->d_name) || self == entry->d_name) continue;
    if (ProcessHasOpen(entry->d_name, target.st_rdev)) {
      found = true;
      break;
    }
  }
  ::closedir(processes);
  return found;
}

}  // namespace comms::posix
