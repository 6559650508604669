#include "platform/posix/FileReplace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "platform/IntText.h"
#include "platform/posix/UniqueFd.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Removes a temporary file that never took the place of the real one.
class TPendingFile {
 public:
  explicit TPendingFile(fs::path path) : path_(std::move(path)) {}
  ~TPendingFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;

  void Release() { path_.clear(); }

 private:
  fs::path path_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(count));
    } else if (count < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Temporary files are named ".<name>.<process id>.<number>.tmp" beside the file <name> whose
// place they are to take.
std::string TemporaryPrefix(const fs::path& target) {
  return "." + target.filename().string() + ".";
}

constexpr std::string_view kTemporarySuffix = ".tmp";

fs::path TemporaryFile(const fs::path& target, pid_t owner, unsigned number) {
  return target.parent_path() / (TemporaryPrefix(target) + std::to_string(owner) + "." +
                                 std::to_string(number) + std::string(kTemporarySuffix));
}

// The process that made the file called name, when it is one of target's temporary files.
std::optional<pid_t> TemporaryOwner(const fs::path& target, std::string_view name) {
  const std::string prefix = TemporaryPrefix(target);
  if (!name.starts_with(prefix) || !name.ends_with(kTemporarySuffix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos ||
      !ParseDecimal(name.substr(dot + 1), 0, std::numeric_limits<unsigned>::max())) {
    return std::nullopt;
  }
  const std::optional<int64_t> owner =
      ParseDecimal(name.substr(0, dot), 1, std::numeric_limits<pid_t>::max());
  if (!owner) return std::nullopt;
  return static_cast<pid_t>(*owner);
}

// A save cut short by a crash or a kill leaves its temporary file behind. One whose process is
// gone is in nobody's use and is removed; one of a process still running (this one included)
// may belong to a save under way and is kept.
void RemoveStaleTemporaryFiles(const fs::path& target) {
  std::error_code error;
  for (fs::directory_iterator entry(target.parent_path(), error), end; !error && entry != end;
       entry.increment(error)) {
    const std::optional<pid_t> owner = TemporaryOwner(target, entry->path().filename().string());
    if (owner && *owner != ::getpid() && ::kill(*owner, 0) != 0 && errno == ESRCH) {
      ::unlink(entry->path().c_str());
    }
  }
}

// A new temporary file beside target, created with the default permissions; the path is
// returned through created.
TUniqueFd CreateTemporaryFile(const fs::path& target, fs::path& created) {
  static std::atomic<unsigned> counter{0};
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    created = TemporaryFile(target, ::getpid(), counter++);
    TUniqueFd fd(::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.Valid() || errno != EEXIST) return fd;
  }
  return TUniqueFd();
}

}  // namespace

bool ReplaceFile(const fs::path& path, std::string_view bytes, std::optional<mode_t> mode) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  const fs::path target = error ? path : resolved;

  RemoveStaleTemporaryFiles(target);
  fs::path temporary;
  TUniqueFd fd = CreateTemporaryFile(target, temporary);
  if (!fd.Valid()) return false;
  TPendingFile pending(temporary);
  if (!WriteAll(fd.Get(), bytes)) return false;
  if (mode && ::fchmod(fd.Get(), *mode) != 0) return false;
  if (::fsync(fd.Get()) != 0 || !fd.Close()) return false;
  if (::rename(temporary.c_str(), target.c_str()) != 0) return false;
  pending.Release();

  // Makes the rename itself durable. Failing here still leaves a whole file, the old or the
  // new one, after a power cut, so it is no failure of the write.
  const TUniqueFd folder(::open(target.parent_path().c_str(), O_RDONLY | O_CLOEXEC));
  if (folder.Valid()) ::fsync(folder.Get());
  return true;
}

}  // namespace platform
