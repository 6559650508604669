/*
 * Gives a test an empty key under HKEY_CURRENT_USER and brings the former contents back
 * afterwards. The constructor copies an existing key aside before deleting it; the destructor
 * deletes the test's key, copies the old contents back and only then drops the copy. In between,
 * the methods work on paths below key_ and close each handle before they return, so the object
 * itself holds nothing but the two key names.
 */
#include "tests/support/win32/ScratchRegistryKey.h"

#include <cstring>
#include <stdexcept>

#include "platform/win32/WideText.h"

namespace {

// False means that the key could not be opened for reading, which is also the answer for a link
// whose target is missing.
bool KeyExists(const std::wstring& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(handle);
  return true;
}

// Deletes the key with its whole tree. A missing key is no error, so callers can use this to reach
// a known empty state without asking first.
void DeleteKey(const std::wstring& key) {
  const LSTATUS result = RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
    throw std::runtime_error("cannot delete a test's registry key: " + std::to_string(result));
  }
  // A link that leads nowhere is not found through its name: it is opened as itself.
  HKEY link = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), REG_OPTION_OPEN_LINK, DELETE, &link) ==
      ERROR_SUCCESS) {
    // The empty name stands for the key behind the handle, so the link itself is deleted and not
    // its target.
    RegDeleteKeyW(link, L"");
    RegCloseKey(link);
  }
}

// Copies values and subkeys into the target, creating it when missing. Both callers see to it that
// the target is absent first, so old and new contents do not mix.
void CopyKey(const std::wstring& from, const std::wstring& to) {
  HKEY source = nullptr;
  HKEY target = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, from.c_str(), 0, KEY_READ, &source);
  RegCreateKeyExW(HKEY_CURRENT_USER, to.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target,
                  nullptr);
  const LSTATUS result = RegCopyTreeW(source, nullptr, target);
  RegCloseKey(source);
  RegCloseKey(target);
  if (result != ERROR_SUCCESS) throw std::runtime_error("cannot set a registry key aside");
}

// An empty subkey stands for the key itself, and missing parents are created along the way. An
// existing key is merely opened, without regard to options. The caller closes the handle.
HKEY CreateSubkey(const std::wstring& key, const std::string& subkey, DWORD options = 0) {
  const std::wstring path = subkey.empty() ? key : key + L"\\" + platform::Widen(subkey);
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create a test's registry key");
  }
  return handle;
}

}  // namespace

// The size is in bytes: with two-byte characters, "M0" gives 4 bytes, or 6 with its terminating
// zero, which c_str() provides.
std::vector<BYTE> TextData(const std::wstring& text, bool terminated) {
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  return {bytes, bytes + (text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t)};
}

TScratchRegistryKey::TScratchRegistryKey(std::string key)
    : key_(platform::Widen(key)), aside_(key_ + L" (set aside by a test)") {
  // A copy that is already there comes from an interrupted run and holds the older contents, so it
  // is not overwritten with what that run left in the key.
  if (!KeyExists(aside_) && KeyExists(key_)) CopyKey(key_, aside_);
  DeleteKey(key_);
}

TScratchRegistryKey::~TScratchRegistryKey() {
  // An exception that left the destructor would end the program.
  try {
    DeleteKey(key_);
    if (KeyExists(aside_)) {
      // The copy is deleted only after it has been put back; if CopyKey throws, it is still there.
      CopyKey(aside_, key_);
      DeleteKey(aside_);
    }
  } catch (const std::exception&) {
    // The set-aside copy stays for the next run to put back.
  }
}

void TScratchRegistryKey::Put(const std::string& subkey, const std::string& name,
                              const TValue& value) const {
  // The registry counts in a zero character that directly follows text data; what follows
  // here is not zero, so the data is stored exactly as given.
  std::vector<BYTE> buffer = value.Data;
  buffer.insert(buffer.end(), {0xFF, 0xFF});
  const HKEY handle = CreateSubkey(key_, subkey);
  // The size given leaves out the two extra bytes: for 4 bytes of data the buffer holds 6 and 4
  // are stored.
  const LSTATUS result = RegSetValueExW(handle, platform::Widen(name).c_str(), 0, value.Type,
                                        buffer.data(), static_cast<DWORD>(value.Data.size()));
  RegCloseKey(handle);
  if (result != ERROR_SUCCESS) throw std::runtime_error("cannot store a test's registry value");
}

void TScratchRegistryKey::PutText(const std::string& subkey, const std::string& name,
                                  const std::string& text) const {
  Put(subkey, name, {REG_SZ, TextData(platform::Widen(text), true)});
}

// The data exactly as stored: RegGetValue would add a terminating zero to text.
std::optional<TScratchRegistryKey::TValue> TScratchRegistryKey::Get(const std::string& subkey,
                                                                    const std::string& name) const {
  HKEY handle = nullptr;
  const std::wstring path = key_ + L"\\" + platform::Widen(subkey);
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::wstring value = platform::Widen(name);
  TValue found;
  DWORD size = 0;
  // The first query, without a buffer, asks for the type and the size alone; the second fetches
  // the data into a buffer of that size.
  LSTATUS result = RegQueryValueExW(handle, value.c_str(), nullptr, &found.Type, nullptr, &size);
  if (result == ERROR_SUCCESS) {
    found.Data.resize(size);
    result =
        RegQueryValueExW(handle, value.c_str(), nullptr, &found.Type, found.Data.data(), &size);
    found.Data.resize(size);
  }
  RegCloseKey(handle);
  // A missing value and a failed read both answer nullopt, whereas a value stored without data is
  // found with empty Data.
  if (result != ERROR_SUCCESS) return std::nullopt;
  return found;
}

std::map<std::string, std::string> TScratchRegistryKey::Texts(const std::string& subkey) const {
  std::map<std::string, std::string> texts;
  HKEY handle = nullptr;
  const std::wstring path = key_ + L"\\" + platform::Widen(subkey);
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return texts;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[16384];
    // The call replaces the buffer's size with the length of the name, without its zero, so this
    // is set anew for each index.
    DWORD nameLength = 16384;
    if (RegEnumValueW(handle, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    const std::string narrowName = platform::Narrow({name, nameLength});
    const std::vector<BYTE> data = Get(subkey, narrowName).value_or(TValue{}).Data;
    // Counts whole characters only: 5 bytes of data make 2 characters, and the odd byte is left
    // out of the copy below.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    // Data without any zero is kept whole, because find then answers npos and substr takes
    // everything.
    texts[narrowName] = platform::Narrow(text.substr(0, text.find(L'\0')));
  }
  RegCloseKey(handle);
  return texts;
}

bool TScratchRegistryKey::Exists(const std::string& subkey) const {
  return KeyExists(subkey.empty() ? key_ : key_ + L"\\" + platform::Widen(subkey));
}

// Clearing a subkey that does not exist does nothing, as DeleteKey accepts a missing key.
void TScratchRegistryKey::Clear(const std::string& subkey) const {
  DeleteKey(key_ + L"\\" + platform::Widen(subkey));
}

void TScratchRegistryKey::MakeVolatile() const {
  // The volatile option takes effect only when a key is created, so the old one has to go first.
  DeleteKey(key_);
  RegCloseKey(CreateSubkey(key_, "", REG_OPTION_VOLATILE));
}

void TScratchRegistryKey::MakeUnreachable() const {
  DeleteKey(key_);
  HKEY link = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr,
                      REG_OPTION_VOLATILE | REG_OPTION_CREATE_LINK,
                      KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("cannot create a registry link");
  }
  // A link's target is a full path in the kernel's naming, where \Registry\User is HKEY_USERS. For
  // the key Orvento it is \Registry\User\Nowhere\Orvento. The data carries no terminating zero, so
  // the size below counts the characters alone.
  const std::wstring target = L"\\Registry\\User\\Nowhere\\" + key_;
  const LSTATUS result = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                                        reinterpret_cast<const BYTE*>(target.data()),
                                        static_cast<DWORD>(target.size() * sizeof(wchar_t)));
  RegCloseKey(link);
  if (result != ERROR_SUCCESS) throw std::runtime_error("cannot point a registry link");
}
