#include "station/StateFile.h"

#include <QString>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/Exception.h"
#include "platform/posix/FileReplace.h"

namespace station {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStateFolderName = "orvento";

// systemd's StateDirectory= list; the first is this service's own.
std::optional<fs::path> ServiceStateFolder() {
  const char* list = std::getenv("STATE_DIRECTORY");
  if (!list || !*list) return std::nullopt;
  const std::string first = std::string(list).substr(0, std::string(list).find(':'));
  return fs::path(first);
}

// $XDG_STATE_HOME when it is absolute (a relative one is ignored, as the base-directory rules
// ask), else ~/.local/state.
fs::path UserStateFolder() {
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / kStateFolderName;
  }
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "") / ".local" / "state" / kStateFolderName;
}

}  // namespace

TStateFile::TStateFile() : TStateFile(ServiceStateFolder().value_or(UserStateFolder())) {}

TStateFile::TStateFile(fs::path folder) : path_(std::move(folder) / "channel") {}

std::optional<TChannel> TStateFile::Channel() const {
  std::ifstream in(path_);
  std::string name;
  if (!(in >> name) || name.size() != 2) return std::nullopt;
  try {
    return TChannel::OfCaption(QString::fromStdString(name));
  } catch (const platform::Exception&) {
    return std::nullopt;  // a letter without its digit
  }
}

void TStateFile::Save(TChannel channel) const {
  std::error_code error;
  fs::create_directories(path_.parent_path(), error);
  if (error || !platform::ReplaceFile(path_, channel.Command() + "\n", std::nullopt)) {
    throw platform::Exception("Cannot save the channel in " + path_.string());
  }
}

}  // namespace station
