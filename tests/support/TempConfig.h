#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Sets an environment variable (or unsets it for nullptr) for its lifetime and then restores
// what was there, its absence included.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const char* value);
  ~TScopedEnv();
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  void Set(const char* value) const;

  const char* name_;
  std::optional<std::string> old_;
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempFolder {
 public:
  explicit TTempFolder(const char* prefix = "orvento");
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A fresh configuration folder that is the program's XDG_CONFIG_HOME for its lifetime; the
// program's settings folder inside it does not exist yet.
class TTempConfigHome {
 public:
  TTempConfigHome();

  std::filesystem::path Root() const { return folder_.Path(); }
  std::filesystem::path SettingsFolder() const { return Root() / "Orvento"; }
  std::filesystem::path SettingsFile() const { return SettingsFolder() / "Orvento.conf"; }

 private:
  TTempFolder folder_{"orvento-config"};
  TScopedEnv xdg_;
};
