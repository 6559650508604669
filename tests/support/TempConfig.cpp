/*
 * Restores an environment variable and deletes a temporary folder when their guards end, ignoring
 * a failure to delete.
 */
#include "tests/support/TempConfig.h"

#include <cstdlib>

TScopedEnv::TScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  Set(value);
}

TScopedEnv::~TScopedEnv() {
  Set(old_ ? old_->c_str() : nullptr);
}

TTempFolder::~TTempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
