// An installed program lives in a folder that users cannot write and that holds no data, so
// here the channel-label file may also lie in the user's settings folder and then in the
// system's configuration folders, as the XDG base-directory rules order them.
#include "app/station/LabelFolders.h"

#include <cstdlib>
#include <string_view>

#include "app/station/SettingsKey.h"
#include "platform/posix/ConfigFolders.h"

namespace {

namespace fs = std::filesystem;

// $XDG_CONFIG_DIRS, most important first; unset or empty means /etc/xdg. Relative entries are
// ignored, as the rules ask: they would depend on the working directory.
std::vector<fs::path> SystemConfigFolders() {
  const char* value = std::getenv("XDG_CONFIG_DIRS");
  std::string_view list = value && *value ? value : "/etc/xdg";
  std::vector<fs::path> folders;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const fs::path entry(list.substr(0, colon));
    if (entry.is_absolute()) folders.push_back(entry);
    list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
  }
  return folders;
}

}  // namespace

// The program's settings folder in the user's configuration folder, then in the system's.
std::vector<fs::path> LabelFileFolders() {
  std::vector<fs::path> folders = {platform::ConfigHome() / kSettingsKey};
  for (const fs::path& folder : SystemConfigFolders()) folders.push_back(folder / kSettingsKey);
  return folders;
}
