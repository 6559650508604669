#include "tests/support/TempConfig.h"

#include <cstdlib>
#include <stdexcept>

TScopedEnv::TScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  Set(value);
}

TScopedEnv::~TScopedEnv() {
  Set(old_ ? old_->c_str() : nullptr);
}

void TScopedEnv::Set(const char* value) const {
  value ? ::setenv(name_, value, 1) : ::unsetenv(name_);
}

TTempFolder::TTempFolder(const char* prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TTempFolder::~TTempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

TTempConfigHome::TTempConfigHome() : xdg_("XDG_CONFIG_HOME", folder_.Path().c_str()) {}
