// The settings store on Windows: the program's key under HKEY_CURRENT_USER, a subkey per
// section, values as REG_SZ text; the program's own integers may also be REG_DWORD numbers.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/IntText.h"
#include "platform/SettingsStore.h"
#include "platform/win32/WideText.h"

namespace platform {

namespace {

// An open registry key, closed by its owner.
class TRegKey {
 public:
  TRegKey() = default;
  explicit TRegKey(HKEY key) : key_(key) {}
  ~TRegKey() {
    if (key_) RegCloseKey(key_);
  }
  TRegKey(TRegKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  TRegKey& operator=(TRegKey&&) = delete;

  HKEY Get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

// The key, created when missing; empty when it can be neither opened nor created.
TRegKey CreateKey(HKEY parent, std::string_view name, REGSAM access) {
  HKEY key = nullptr;
  const LSTATUS result = RegCreateKeyExW(parent, Widen(name).c_str(), 0, nullptr,
                                         REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
  return TRegKey(result == ERROR_SUCCESS ? key : nullptr);
}

// The key when it exists and can be opened, else empty.
TRegKey OpenKey(HKEY parent, std::string_view name, REGSAM access) {
  HKEY key = nullptr;
  const LSTATUS result = RegOpenKeyExW(parent, Widen(name).c_str(), 0, access, &key);
  return TRegKey(result == ERROR_SUCCESS ? key : nullptr);
}

struct TValue {
  DWORD Type = REG_NONE;
  std::vector<BYTE> Data;
};

// The value's type and data; nothing when it is missing or cannot be read.
std::optional<TValue> QueryValue(HKEY key, const std::wstring& name) {
  TValue value;
  DWORD size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The data may grow between the two calls: ask again with the size now needed.
  for (;;) {
    value.Data.resize(size);
    const LSTATUS result =
        RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, value.Data.data(), &size);
    if (result == ERROR_SUCCESS) {
      value.Data.resize(size);
      return value;
    }
    if (result != ERROR_MORE_DATA) return std::nullopt;
  }
}

// Text data up to its first zero character or its end: the terminating zero is optional.
std::string TextOf(const std::vector<BYTE>& data) {
  std::wstring text(data.size() / sizeof(wchar_t), L'\0');
  std::copy_n(data.data(), text.size() * sizeof(wchar_t), reinterpret_cast<BYTE*>(text.data()));
  return Narrow(text.substr(0, text.find(L'\0')));
}

// The text of a value; data of any type but text is an error, whatever the caller expects in
// it.
std::string TextOfValue(const TValue& value, std::string_view name) {
  if (value.Type != REG_SZ && value.Type != REG_EXPAND_SZ) {
    throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
  }
  return TextOf(value.Data);
}

std::optional<int32_t> IntegerOfText(const TValue& value, std::string_view name) {
  return ParseInt32(TextOfValue(value, name));
}

// A REG_DWORD's number when it is one of int32_t's; data of another size is no number.
std::optional<int32_t> IntegerOfNumber(const TValue& value) {
  DWORD number = 0;
  if (value.Data.size() != sizeof number) return std::nullopt;
  std::copy_n(value.Data.data(), sizeof number, reinterpret_cast<BYTE*>(&number));
  if (number > static_cast<DWORD>(INT32_MAX)) return std::nullopt;
  return static_cast<int32_t>(number);
}

class TRegistrySettingsStore final : public TSettingsStore {
 public:
  explicit TRegistrySettingsStore(std::string_view key)
      : key_(key), programKey_(CreateKey(HKEY_CURRENT_USER, key, KEY_ALL_ACCESS)) {}

  int32_t ReadInteger(std::string_view subkey, std::string_view name,
                      int32_t defaultValue) override {
    const std::optional<TValue> value = Query(subkey, name);
    return value ? IntegerOfText(*value, name).value_or(defaultValue) : defaultValue;
  }

  int32_t ReadTextOrNumber(std::string_view subkey, std::string_view name,
                           int32_t defaultValue) override {
    const std::optional<TValue> value = Query(subkey, name);
    if (!value) return defaultValue;
    const std::optional<int32_t> integer =
        value->Type == REG_DWORD ? IntegerOfNumber(*value) : IntegerOfText(*value, name);
    return integer.value_or(defaultValue);
  }

  std::string ReadString(std::string_view subkey, std::string_view name,
                         std::string_view defaultValue) override {
    const std::optional<TValue> value = Query(subkey, name);
    return value ? TextOfValue(*value, name) : std::string(defaultValue);
  }

  void WriteInteger(std::string_view subkey, std::string_view name, int32_t value) override {
    if (!programKey_) throw ERegistryException::CreateKeyFailed(key_);
    const TRegKey section = CreateKey(programKey_.Get(), subkey, KEY_SET_VALUE);
    if (!section) throw ERegistryException::CreateKeyFailed(subkey);
    // The digits alone, without a terminating zero: readers take the data's size as the
    // text's length. The registry counts in a zero that directly follows text data, taking
    // it for a forgotten terminator, so the digits are followed by a blank left uncounted.
    const std::wstring digits = Widen(IntToText(value));
    const std::wstring buffer = digits + L' ';
    if (RegSetValueExW(section.Get(), Widen(name).c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(buffer.data()),
                       static_cast<DWORD>(digits.size() * sizeof(wchar_t))) != ERROR_SUCCESS) {
      throw ERegistryException::SetDataFailed(name);
    }
  }

 private:
  // The value with its data; nothing when the subkey or the value is missing or the value has
  // no data.
  std::optional<TValue> Query(std::string_view subkey, std::string_view name) const {
    if (!programKey_) return std::nullopt;
    const TRegKey section = OpenKey(programKey_.Get(), subkey, KEY_QUERY_VALUE);
    if (!section) return std::nullopt;
    std::optional<TValue> value = QueryValue(section.Get(), Widen(name));
    if (!value || value->Data.empty()) return std::nullopt;
    return value;
  }

  std::string key_;
  TRegKey programKey_;
};

}  // namespace

std::unique_ptr<TSettingsStore> OpenSettingsStore(std::string_view key) {
  return std::make_unique<TRegistrySettingsStore>(key);
}

}  // namespace platform
