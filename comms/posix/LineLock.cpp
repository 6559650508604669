#include "comms/posix/LineLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/IntText.h"
#include "platform/posix/UniqueFd.h"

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

// The process id in a lock file, or 0 when it holds none that could be a process. The id is
// written in decimal with blanks around it (ten columns wide and a newline, as is usual).
pid_t LockOwner(const std::string& path) {
  char text[32];
  const platform::TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) return 0;
  const ssize_t length = ::read(fd.Get(), text, sizeof text);
  if (length <= 0) return 0;
  std::string_view digits(text, static_cast<size_t>(length));
  constexpr std::string_view kBlanks = " \t\n";
  digits.remove_prefix(std::min(digits.find_first_not_of(kBlanks), digits.size()));
  digits.remove_suffix(digits.size() - (digits.find_last_not_of(kBlanks) + 1));
  const std::optional<int64_t> pid =
      platform::ParseDecimal(digits, 1, std::numeric_limits<pid_t>::max());
  return pid ? static_cast<pid_t>(*pid) : 0;
}

bool Running(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Writes a lock file for this process under a temporary name and links it to path, which
// fails when path exists, so two programs never both believe they took the lock. Answers
// 0 or the errno value of the failed step.
int CreateLock(const std::string& folder, const std::string& path) {
  std::string temporary = folder + "/LTMP.XXXXXX";
  platform::TUniqueFd fd(::mkstemp(temporary.data()));
  if (!fd.Valid()) return errno;
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
  const bool written = ::fchmod(fd.Get(), 0644) == 0 && ::write(fd.Get(), text, length) == length;
  int error = written ? 0 : errno;
  fd.Reset();
  if (error == 0 && ::link(temporary.c_str(), path.c_str()) != 0) error = errno;
  ::unlink(temporary.c_str());
  return error;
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

}  // namespace comms::posix
