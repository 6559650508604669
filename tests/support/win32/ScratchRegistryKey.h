#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// A key under HKEY_CURRENT_USER that is empty for a test's lifetime. What the key held before
// is set aside under "<key> (set aside by a test)" and put back afterwards, so that tests run
// on a real machine leave the user's own settings as they were; a set-aside copy left by an
// interrupted run is kept until a test ends normally.
class TScratchRegistryKey {
 public:
  explicit TScratchRegistryKey(std::string key);
  ~TScratchRegistryKey();
  TScratchRegistryKey(const TScratchRegistryKey&) = delete;
  TScratchRegistryKey& operator=(const TScratchRegistryKey&) = delete;

  struct TValue {
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
  };

  // Stores data of any type as subkey\name, creating the subkey.
  void Put(const std::string& subkey, const std::string& name, const TValue& value) const;
  // Stores text as REG_SZ with its terminating zero, as reg.exe and the Registry Editor do.
  void PutText(const std::string& subkey, const std::string& name, const std::string& text) const;
  std::optional<TValue> Get(const std::string& subkey, const std::string& name) const;
  // Every value of the subkey, as text (the data up to its first zero); empty when the
  // subkey is missing.
  std::map<std::string, std::string> Texts(const std::string& subkey) const;
  bool Exists(const std::string& subkey) const;
  // Deletes the subkey with everything in it.
  void Clear(const std::string& subkey) const;

  // Makes the key again, empty and volatile: a lasting subkey can no longer be created in it.
  void MakeVolatile() const;
  // Makes the key a link to a key that does not exist: it can be neither opened nor created.
  void MakeUnreachable() const;

 private:
  std::wstring key_;
  std::wstring aside_;
};

// UTF-16 data of a text value: the text's characters, with a terminating zero when asked.
std::vector<BYTE> TextData(const std::wstring& text, bool terminated);
