#include "platform/SettingsStore.h"
#include "platform/posix/ConfigFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/IniFile.h"
#include "platform/IntText.h"
#include "platform/posix/FileReplace.h"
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
    const std::optional<mode_t> mode =
        file.State == TSettingsFile::TState::Read ? std::optional(file.Mode) : std::nullopt;
    if (!ReplaceFile(file_, text.WithValue(subkey, name, IntToText(value)), mode)) {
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
