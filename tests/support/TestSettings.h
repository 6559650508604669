#pragma once

#include <map>
#include <memory>
#include <string>

// The program's saved settings for one test, in the platform's own store: on Linux a settings
// file in a fresh XDG_CONFIG_HOME, on Windows HKCU\Orvento emptied for the test (what was
// there is set aside and put back). Values are the text the store keeps.
class TTestSettings {
 public:
  using TValues = std::map<std::string, std::string>;

  TTestSettings();
  ~TTestSettings();
  TTestSettings(const TTestSettings&) = delete;
  TTestSettings& operator=(const TTestSettings&) = delete;

  // Makes the subkey hold exactly these values.
  void Replace(const std::string& subkey, const TValues& values);
  // The values of the subkey; empty when it is missing.
  TValues Values(const std::string& subkey) const;
  // From now on the program's key can be neither found nor created, so that saving fails
  // with "Failed to create key Orvento".
  void PreventSaving();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
