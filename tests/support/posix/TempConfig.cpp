/*
 * Sets or removes one environment variable, and makes a uniquely named folder in the system's
 * temporary directory.
 */
#include <cstdlib>
#include <stdexcept>

#include "tests/support/TempConfig.h"

void TScopedEnv::Set(const char* value) const {
  value ? ::setenv(name_, value, 1) : ::unsetenv(name_);
}

TTempFolder::TTempFolder(const char* prefix) {
  // mkdtemp replaces the X's in place, so path_ can be taken only after the call.
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}
