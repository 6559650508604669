/*
 * Keeps a test's settings in the registry key Orvento through a scratch key, which sets the former
 * contents aside when it is made and restores them when it ends.
 */
#include "tests/support/TestSettings.h"

#include "tests/support/win32/ScratchRegistryKey.h"

struct TTestSettings::TImpl {
  TScratchRegistryKey key{"Orvento"};
};

TTestSettings::TTestSettings() : impl_(std::make_unique<TImpl>()) {}

TTestSettings::~TTestSettings() = default;

void TTestSettings::Replace(const std::string& subkey, const TValues& values) {
  // Without this, names absent from the new values would survive. With no values at all the subkey
  // stays missing, since only PutText creates it.
  impl_->key.Clear(subkey);
  for (const auto& [name, text] : values) impl_->key.PutText(subkey, name, text);
}

TTestSettings::TValues TTestSettings::Values(const std::string& subkey) const {
  return impl_->key.Texts(subkey);
}

void TTestSettings::PreventSaving() {
  impl_->key.MakeUnreachable();
}
