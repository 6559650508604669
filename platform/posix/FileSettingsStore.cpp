#include "platform/SettingsStore.h"
#include "platform/posix/ConfigFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/IniFile.h"
#include "platform/IntText.h"
#include "platform/posix/UniqueFd.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

fs::path KeyFolder(std::string_view key) {
  return ConfigHome() / key;
}

fs::path KeyFile(std::string_view key) {
  return KeyFolder(key) / (std::string(key) + ".conf");
}

bool CreateFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  return fs::is_directory(folder, error);
}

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

struct TSettingsFile {
  enum class TState { Missing, Unreadable, Read };
  TState State = TState::Missing;
  std::string Bytes;
  mode_t Mode = 0;
};

TSettingsFile ReadSettingsFile(const fs::path& path) {
  using TState = TSettingsFile::TState;
  // Non-blocking, so that a pipe of that name cannot hang the program; only a regular file
  // counts, anything else is unreadable.
  TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) {
    return {errno == ENOENT || errno == ENOTDIR ? TState::Missing : TState::Unreadable, {}, 0};
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return {TState::Unreadable, {}, 0};
  TSettingsFile file{TState::Read, {}, static_cast<mode_t>(info.st_mode & 07777)};
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd.Get(), buffer, sizeof buffer);
    if (count == 0) return file;
    if (count > 0) {
      file.Bytes.append(buffer, static_cast<std::size_t>(count));
    } else if (errno != EINTR) {
      return {TState::Unreadable, {}, 0};
    }
  }
}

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

// Replaces the file at path with bytes so that a crash at any moment leaves either the old or
// the new file: the bytes go to a temporary file in the same folder, reach the disk, and are
// renamed over the old file, keeping its mode. A symbolic link stays a link: the file it
// leads to is replaced.
bool ReplaceFile(const fs::path& path, std::string_view bytes, const TSettingsFile& previous) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  const fs::path target = error ? path : resolved;

  RemoveStaleTemporaryFiles(target);
  fs::path temporary;
  TUniqueFd fd = CreateTemporaryFile(target, temporary);
  if (!fd.Valid()) return false;
  TPendingFile pending(temporary);
  if (!WriteAll(fd.Get(), bytes)) return false;
  const bool keepMode = previous.State == TSettingsFile::TState::Read;
  if (keepMode && ::fchmod(fd.Get(), previous.Mode) != 0) return false;
  if (::fsync(fd.Get()) != 0 || !fd.Close()) return false;
  if (::rename(temporary.c_str(), target.c_str()) != 0) return false;
  pending.Release();

  // Makes the rename itself durable. Failing here still leaves a whole file, the old or the
  // new one, after a power cut, so it is no failure of the write.
  const TUniqueFd folder(::open(target.parent_path().c_str(), O_RDONLY | O_CLOEXEC));
  if (folder.Valid()) ::fsync(folder.Get());
  return true;
}

class TFileSettingsStore final : public TSettingsStore {
 public:
  explicit TFileSettingsStore(std::string_view key)
      : key_(key), folder_(KeyFolder(key)), file_(KeyFile(key)) {
    // The key exists from the first start on. A folder that cannot be made is no error yet:
    // reading then gives the defaults, and the first write reports it.
    CreateFolder(folder_);
  }

  int32_t ReadInteger(std::string_view subkey, std::string_view name,
                      int32_t defaultValue) override {
    const TSettingsFile file = ReadSettingsFile(file_);
    const TIniText text(file.Bytes);
    const std::optional<TIniSection> section = text.FindSection(subkey);
    const TIniLine* entry = section ? text.FindEntry(*section, name) : nullptr;
    // The value is everything after '=': a trailing blank makes it no number, as it would
    // in any other store of text.
    return entry ? ParseInt32(entry->Value).value_or(defaultValue) : defaultValue;
  }

  // A settings file holds nothing but text.
  int32_t ReadTextOrNumber(std::string_view subkey, std::string_view name,
                           int32_t defaultValue) override {
    return ReadInteger(subkey, name, defaultValue);
  }

  std::string ReadString(std::string_view subkey, std::string_view name,
                         std::string_view defaultValue) override {
    return TIniFile(file_).ReadString(subkey, name, defaultValue);
  }

  void WriteInteger(std::string_view subkey, std::string_view name, int32_t value) override {
    if (!CreateFolder(folder_)) throw ERegistryException::CreateKeyFailed(key_);
    const TSettingsFile file = ReadSettingsFile(file_);
    // A file that exists but cannot be read is never replaced: its content would be lost.
    if (file.State == TSettingsFile::TState::Unreadable)
      throw ERegistryException::SetDataFailed(name);
    const TIniText text(file.Bytes);
    const bool sectionExists = text.FindSection(subkey).has_value();
    if (!ReplaceFile(file_, text.WithValue(subkey, name, IntToText(value)), file)) {
      throw sectionExists ? ERegistryException::SetDataFailed(name)
                          : ERegistryException::CreateKeyFailed(subkey);
    }
  }

 private:
  std::string key_;
  fs::path folder_;
  fs::path file_;
};

}  // namespace

fs::path ConfigHome() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && fs::path(xdg).is_absolute()) {
    return xdg;
  }
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    // Without any home the path lands in the root folder, where saving fails loudly rather
    // than scattering settings into whatever the working folder happens to be.
    const passwd* entry = ::getpwuid(::getuid());
    home = entry ? entry->pw_dir : "/";
  }
  return fs::path(home) / ".config";
}

std::unique_ptr<TSettingsStore> OpenSettingsStore(std::string_view key) {
  return std::make_unique<TFileSettingsStore>(key);
}

}  // namespace platform
