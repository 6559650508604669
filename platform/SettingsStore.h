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

  // A write's failures, worded alike by every platform's store.
  static ERegistryException CreateKeyFailed(std::string_view key) {
    return ERegistryException("Failed to create key " + std::string(key));
  }
  static ERegistryException SetDataFailed(std::string_view name) {
    return ERegistryException("Failed to set data for '" + std::string(name) + "'");
  }
};

// Values by subkey and name under the program's key. Reads fall back to the caller's default
// when the value is missing (or, for integers, is not an integer) and raise
// ERegistryException for a value of the wrong kind; writes raise ERegistryException.
class TSettingsStore {
 public:
  virtual ~TSettingsStore() = default;

  virtual int32_t ReadInteger(std::string_view subkey, std::string_view name,
                              int32_t defaultValue) = 0;
  // An integer of the program's own settings, which a user may store by hand either way: as
  // text, read as ReadInteger reads it, or, where the store holds numbers, as a 32-bit number
  // (a number beyond int32_t's range is no integer here either). Any other kind of value is
  // wrong as it is for ReadInteger.
  virtual int32_t ReadTextOrNumber(std::string_view subkey, std::string_view name,
                                   int32_t defaultValue) = 0;
  virtual std::string ReadString(std::string_view subkey, std::string_view name,
                                 std::string_view defaultValue) = 0;
  virtual void WriteInteger(std::string_view subkey, std::string_view name, int32_t value) = 0;
};

// Opens the platform's store under key, creating the key when missing; destroying it releases
// the key.
std::unique_ptr<TSettingsStore> OpenSettingsStore(std::string_view key);

}  // namespace platform
