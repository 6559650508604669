#include <windows.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/TempConfig.h"

void TScopedEnv::Set(const char* value) const {
  // The run time's copy of the environment, which getenv reads; there an empty value removes
  // the variable, so a variable cannot be set to empty text.
  _putenv_s(name_, value ? value : "");
}

TTempFolder::TTempFolder(const char* prefix) {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / (std::string(prefix) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount64()) + "-" + std::to_string(attempt));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}
