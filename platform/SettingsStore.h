#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Exception.h"

namespace platform {

// Failures of the settings store.
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

// The program's settings file: ${XDG_CONFIG_HOME:-$HOME/.config}/Orvento/Orvento.conf.
// A relative XDG_CONFIG_HOME is ignored, as the base-directory rules ask.
std::string SettingsFilePath();

// Integer values by subkey and name under the program's key. Reads fall back to the caller's
// default when the value is missing or is not an integer; writes raise ERegistryException.
class TSettingsStore {
 public:
  virtual ~TSettingsStore() = default;

  virtual int32_t ReadInteger(std::string_view subkey, std::string_view name,
                              int32_t defaultValue) = 0;
  virtual void WriteInteger(std::string_view subkey, std::string_view name, int32_t value) = 0;
};

// Opens the store under key, creating the key when missing; destroying it releases the key.
// Here the key is the folder <config home>/<key> with the file <key>.conf in it, a subkey is a
// section of that file and a value is "name=decimal text" in it. Each write replaces the file
// atomically and keeps every other byte of it.
std::unique_ptr<TSettingsStore> OpenSettingsStore(std::string_view key);

}  // namespace platform
