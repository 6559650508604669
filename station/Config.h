#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/Exception.h"
#include "remote/AllowList.h"
#include "remote/ListenAddress.h"

namespace station {

// A config file the station cannot use: its message names the file, the key and the fault.
class EConfig : public platform::Exception {
 public:
  using Exception::Exception;
};

// What the station's config file says, in the settings file's syntax:
//   [Station] Port=<the receiver's device>
//   [Remote]  Listen=<host:port, default the loopback interface's port 4532>
//             Tolerance=<Hz, default 25000>
//             Allow=<addresses and networks that may connect; loopback alone by default>
struct TConfig {
  std::filesystem::path file;
  std::string port;
  remote::TListenAddress listen;
  std::int32_t toleranceHz = 0;
  std::string allowText;
  remote::TAllowList allow;
};

// Reads and checks the config file; raises EConfig for a file that cannot be read, a missing
// Port, or a Listen, Tolerance or Allow that is not what it must be.
TConfig ReadConfig(const std::filesystem::path& file);

// Where the config is without --config: the user's settings folder's Orvento/Station.conf.
std::filesystem::path DefaultConfigFile();

}  // namespace station
