/*
 * Reads the station's settings from an INI file into a TConfig, checking them in the order Port,
 * Listen, Tolerance, Allow and raising EConfig at the first fault. Port is required, while the
 * other keys have defaults. The parsers in remote know nothing of the file, so their exceptions
 * are caught here and raised again with the file, section and key in front.
 */
#include "station/Config.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include "platform/IniFile.h"
#include "platform/IntText.h"
#include "remote/ChannelMatch.h"

namespace station {
namespace {

constexpr const char* kStationSection = "Station";
constexpr const char* kRemoteSection = "Remote";

std::string ReadWholeFile(const std::filesystem::path& file) {
  const auto unreadable = [&](const std::string& why) {
    return EConfig(file.string() + ": cannot be read: " + why);
  };
  std::error_code error;
  // Follows symbolic links, so a link to a regular file passes the check below.
  const auto status = std::filesystem::status(file, error);
  if (error) throw unreadable(error.message());
  // A folder, device or pipe is no config file, and reading one might never end.
  if (!std::filesystem::is_regular_file(status)) throw unreadable("not a file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw unreadable(std::strerror(errno));
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw unreadable(std::strerror(errno));
  return bytes;
}

// The fault of one key, raised with the file's and the key's names.
[[noreturn]] void Fault(const TConfig& config, std::string_view section, std::string_view key,
                        std::string_view what) {
  throw EConfig(config.file.string() + ": [" + std::string(section) + "] " + std::string(key) +
                ": " + std::string(what));
}

}  // namespace

TConfig ReadConfig(const std::filesystem::path& file) {
  TConfig config;
  config.file = file;
  const std::string bytes = ReadWholeFile(file);
  const platform::TIniText text(bytes);
  // A missing key and an empty one both come back as empty text, so the defaults below apply to
  // either.
  const auto value = [&](const char* section, const char* key) {
    return std::string(platform::ReadProfileValue(text, section, key).value_or(""));
  };

  config.port = value(kStationSection, "Port");
  if (config.port.empty())
    Fault(config, kStationSection, "Port", "missing: name the receiver's device");
  // Checks only the form of the path, not that the device exists: on a POSIX system "/dev/ttyUSB0"
  // passes and "ttyUSB0" does not.
  if (!std::filesystem::path(config.port).is_absolute()) {
    Fault(config, kStationSection, "Port", "\"" + config.port + "\" is not a device path");
  }

  const std::string listen = value(kRemoteSection, "Listen");
  try {
    config.listen = remote::ParseListenAddress(
                        listen.empty() ? std::to_string(remote::kConventionalPort) : listen)
                        .value();
  } catch (const platform::Exception& e) {
    Fault(config, kRemoteSection, "Listen", e.Message());
  }

  const std::string tolerance = value(kRemoteSection, "Tolerance");
  const std::optional<std::int64_t> toleranceHz =
      tolerance.empty()
          ? remote::kDefaultToleranceHz
          : platform::ParseDecimal(tolerance, 0, std::numeric_limits<std::int32_t>::max());
  if (!toleranceHz) {
    Fault(config, kRemoteSection, "Tolerance", "\"" + tolerance + "\" is not a number of Hz");
  }
  config.toleranceHz = static_cast<std::int32_t>(*toleranceHz);

  // The text is kept as written beside the parsed list; when it is empty, the list admits loopback
  // clients alone.
  config.allowText = value(kRemoteSection, "Allow");
  try {
    config.allow = remote::TAllowList::Parse(config.allowText);
  } catch (const platform::Exception& e) {
    Fault(config, kRemoteSection, "Allow", e.Message());
  }
  return config;
}

}  // namespace station
