#pragma once

#include <filesystem>

#include "tests/support/TempConfig.h"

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
