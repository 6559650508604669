// What a Windows user gets, read back through the system's own calls: the program's manifest
// and version information (ctest, on the built program), and what the installer leaves
// (scripts/windows, in a fresh wine prefix after a silent install and again after a silent
// uninstall).
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>
// The calls that load each delay-loaded library: after windows.h, which they build on.
#include <bcrypt.h>
#include <iphlpapi.h>
#define SECURITY_WIN32  // the user-mode interface
#include <security.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;

// Converts by way of a path, which applies the library's own rule for narrow text, so that names
// and versions handed in by the build can be compared with the system's wide text.
std::wstring Wide(const std::string& text) {
  return std::filesystem::path(text).wstring();
}

// Works on its own copy. Windows finds files without regard to case, so both sides of a path
// comparison go through here.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Gives an empty path when the folder cannot be found. The system allocates the text and the
// caller frees it with CoTaskMemFree, also after a failure; the path has taken its copy by then.
std::filesystem::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

// The program the resource tests read: the one ctest names, or the installed one.
std::filesystem::path ProgramUnderTest() {
  const char* program = std::getenv("ORVENTO_PROGRAM");
  return program ? std::filesystem::path(Wide(program)) : std::filesystem::path();
}

// Loads the file as data, so none of its code runs and its imports are not loaded. Returns an
// empty string when the file or the resource cannot be reached.
std::string ManifestOf(const std::filesystem::path& program) {
  HMODULE module = ::LoadLibraryExW(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return {};
  std::string manifest;
  // Resource 1 is the manifest Windows applies to a program's process.
  if (HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
    if (HGLOBAL loaded = ::LoadResource(module, found)) {
      // A resource has no terminating null to rely on, so its length comes from SizeofResource.
      // The memory belongs to the module, so the text is copied before FreeLibrary.
      manifest.assign(static_cast<const char*>(::LockResource(loaded)),
                      ::SizeofResource(module, found));
    }
  }
  ::FreeLibrary(module);
  return manifest;
}

// Reads the version block once and answers later questions from that copy. What is absent comes
// back as (none), so a failing comparison shows a readable text.
class TVersionInfo {
 public:
  explicit TVersionInfo(const std::filesystem::path& program) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    data_.resize(size);
    if (size == 0 || !::GetFileVersionInfoW(program.c_str(), 0, size, data_.data())) {
      data_.clear();
    }
  }

  // Looks in this one string table only; a text kept in another one is reported as (none).
  std::wstring Text(const std::wstring& name) const {
    return Query(L"\\StringFileInfo\\040904B0\\" + name,
                 [](void* value, UINT length) {
                   // The length counts the terminating null, which must not become part of the
                   // string: 8 for Orvento gives 7 characters. The test for 0 keeps the unsigned
                   // subtraction from wrapping round to a huge length.
                   return std::wstring(static_cast<const wchar_t*>(value),
                                       length > 0 ? length - 1 : 0);
                 })
        .value_or(L"(none)");
  }

  std::wstring FixedVersion() const {
    // The root block holds the version as numbers, two to a 32-bit word: 0x00010002 and 0x00030004
    // read as 1.2.3.4.
    return Query(L"\\",
                 [](void* value, UINT) {
                   const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
                   std::wostringstream text;
                   text << HIWORD(fixed->dwFileVersionMS) << L'.' << LOWORD(fixed->dwFileVersionMS)
                        << L'.' << HIWORD(fixed->dwFileVersionLS) << L'.'
                        << LOWORD(fixed->dwFileVersionLS);
                   return text.str();
                 })
        .value_or(L"(none)");
  }

 private:
  // The pointer handed to read points into data_, so read has to return a copy, as both callers
  // do.
  template <typename Read>
  std::optional<std::wstring> Query(const std::wstring& path, Read read) const {
    void* value = nullptr;
    UINT length = 0;
    if (data_.empty() || !::VerQueryValueW(data_.data(), path.c_str(), &value, &length) ||
        value == nullptr) {
      return std::nullopt;
    }
    return read(value, length);
  }

  std::vector<char> data_;
};

TEST(Resources, TheManifestStartsTheProgramUnelevatedPerMonitorAwareAndInUtf8) {
  // The expectations compare plain text, so another order of attributes or other quotes in the
  // manifest would fail them even where Windows reads the same.
  const std::string manifest = ManifestOf(ProgramUnderTest());
  ASSERT_FALSE(manifest.empty()) << "no manifest in " << ProgramUnderTest();
  EXPECT_THAT(manifest, HasSubstr(R"(<requestedExecutionLevel level="asInvoker")"));
  // Windows 10 and 11 share one entry.
  EXPECT_THAT(manifest, HasSubstr(R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)"));
  // What Qt 6 asks for at start-up when the manifest has not said: per-monitor, version 2.
  EXPECT_THAT(manifest, HasSubstr(">PerMonitorV2</dpiAwareness>"));
  EXPECT_THAT(manifest, HasSubstr(">true/pm</dpiAware>"));
  EXPECT_THAT(manifest, HasSubstr(">UTF-8</activeCodePage>"));
}

TEST(Resources, TheVersionInformationNamesTheProjectItsVersionAndLicence) {
  const TVersionInfo info(ProgramUnderTest());
  EXPECT_EQ(info.Text(L"ProductName"), L"Orvento");
  EXPECT_EQ(info.Text(L"ProductVersion"), Wide(ORVENTO_VERSION));
  EXPECT_EQ(info.Text(L"FileVersion"), Wide(ORVENTO_VERSION));
  // These numbers are stored apart from the texts above. Four parts are always printed, so the
  // build has to give four as well.
  EXPECT_EQ(info.FixedVersion(), Wide(ORVENTO_FILE_VERSION));
  EXPECT_EQ(info.Text(L"CompanyName"), L"The Orvento developers");
  EXPECT_THAT(info.Text(L"LegalCopyright"), testing::StartsWith(L"Copyright (C) 2026 "));
  EXPECT_THAT(info.Text(L"Comments"), HasSubstr(L"GPL-3.0-or-later"));
  EXPECT_THAT(info.Text(L"FileDescription"), HasSubstr(L"Orvento"));
  EXPECT_EQ(info.Text(L"OriginalFilename"), L"Orvento.exe");
}

// The DLLs a program imports as it starts, by their names in lower case, read from its file;
// empty when the file is no 64-bit program.
std::vector<std::string> ImportsOf(const std::filesystem::path& program) {
  std::ifstream file(program, std::ios::binary);
  const std::vector<char> image{std::istreambuf_iterator<char>(file), {}};
  // Copies a structure out of the image if it fits whole. The offset is compared first, as the
  // subtraction would wrap for one past the end; memcpy copes with any alignment.
  const auto at = [&image]<typename T>(std::size_t offset, T& value) {
    if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
    std::memcpy(&value, image.data() + offset, sizeof(T));
    return true;
  };
  IMAGE_DOS_HEADER dos{};
  IMAGE_NT_HEADERS64 nt{};
  if (!at(0, dos) || !at(static_cast<std::size_t>(dos.e_lfanew), nt) ||
      nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    return {};
  }
  // Where a relative address of the loaded image lies in the file.
  const std::size_t sections = static_cast<std::size_t>(dos.e_lfanew) +
                               offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                               nt.FileHeader.SizeOfOptionalHeader;
  // A section has one place in memory and another in the file: with a section at 0x2000 that is
  // stored at 0x600, the address 0x2010 is found at 0x610. An address whose bytes are not stored
  // in the file gives nullopt.
  const auto offsetOf = [&](DWORD address) -> std::optional<std::size_t> {
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER section{};
      if (!at(sections + i * sizeof(section), section)) return std::nullopt;
      if (address >= section.VirtualAddress &&
          address < section.VirtualAddress + section.SizeOfRawData) {
        return section.PointerToRawData + (address - section.VirtualAddress);
      }
    }
    return std::nullopt;
  };
  std::vector<std::string> names;
  // Delay-loaded libraries have a directory of their own, so this table lists only those needed at
  // the start.
  const DWORD table = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  for (std::size_t entry = 0;; ++entry) {
    IMAGE_IMPORT_DESCRIPTOR import{};
    const auto offset = offsetOf(table + static_cast<DWORD>(entry * sizeof(import)));
    // A descriptor without a name ends the table. One that lies outside the file ends it too, so
    // the loop cannot run on past the data.
    if (!offset || !at(*offset, import) || import.Name == 0) break;
    const auto name = offsetOf(import.Name);
    if (!name) break;
    std::string text(image.data() + *name);
    // Import names come in differing case, such as KERNEL32.dll. The cast is needed because
    // tolower is undefined for a negative char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(text);
  }
  return names;
}

std::filesystem::path ThisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  // The call returns the length without the terminating null, or 0 on failure, so the string
  // shrinks to the path or becomes empty.
  path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

// The libraries the program loads at their first use, not as it starts, as the build names
// them (secur32 for secur32.dll).
std::vector<std::string> DelayLoaded() {
  std::istringstream names(ORVENTO_DELAY_LOADED);
  std::vector<std::string> libraries;
  for (std::string name; names >> name;) libraries.push_back(name + ".dll");
  return libraries;
}

TEST(Imports, TheProgramStartsWithoutTheLibrariesItLoadsAtTheirFirstUse) {
  for (const auto& program : {ProgramUnderTest(), ThisProgram()}) {
    SCOPED_TRACE(program.string());
    const std::vector<std::string> imports = ImportsOf(program);
    // A file that could not be read gives an empty list, in which no library is found; this check
    // keeps the ones below from passing on it.
    EXPECT_THAT(imports, testing::Contains("kernel32.dll"));
    for (const std::string& library : DelayLoaded()) {
      EXPECT_THAT(imports, testing::Not(testing::Contains(library)));
    }
  }
}

// This test program links the same delay libraries as the panel: a call into each works and
// loads its library.
TEST(Imports, ACallIntoADelayLoadedLibraryLoadsItAndWorks) {
  // Each call returns true when its library answered, and closes what it opened. A name added to
  // the build's list needs an entry here, or the test stops at it.
  const std::map<std::string, std::function<bool()>> calls = {
      {"secur32.dll", [] { return ::InitSecurityInterfaceW() != nullptr; }},
      {"crypt32.dll",
       [] {
         HCERTSTORE store = ::CertOpenSystemStoreW(0, L"ROOT");
         return store != nullptr && ::CertCloseStore(store, 0);
       }},
      {"winhttp.dll",
       [] {
         HINTERNET session = ::WinHttpOpen(L"test", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
         return session != nullptr && ::WinHttpCloseHandle(session);
       }},
      {"iphlpapi.dll",
       [] {
         ULONG size = 0;
         // Asked without a buffer, the call fails and tells the size it needs; that failure is the
         // right answer here.
         return ::GetNetworkParams(nullptr, &size) == ERROR_BUFFER_OVERFLOW && size > 0;
       }},
      {"bcrypt.dll",
       [] {
         BCRYPT_ALG_HANDLE algorithm = nullptr;
         return BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM,
                                                             nullptr, 0)) &&
                BCRYPT_SUCCESS(::BCryptCloseAlgorithmProvider(algorithm, 0));
       }},
  };
  for (const std::string& library : DelayLoaded()) {
    SCOPED_TRACE(library);
    ASSERT_TRUE(calls.contains(library)) << "no call into it to try";
    EXPECT_TRUE(calls.at(library)());
    // GetModuleHandleW finds only what is already loaded and loads nothing itself, so this check
    // has to follow the call.
    EXPECT_NE(::GetModuleHandleW(Wide(library).c_str()), nullptr);
  }
}

const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvento";

std::filesystem::path InstallFolder() {
  return KnownFolder(FOLDERID_LocalAppData) / L"Programs" / L"Orvento";
}

std::filesystem::path Shortcut() {
  return KnownFolder(FOLDERID_Programs) / L"Orvento.lnk";
}

bool KeyExists(const wchar_t* path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

// The flag refuses values that are not plain strings. The size is in bytes, 2048 for this buffer;
// a value that is missing, of another type or too long gives (none).
std::wstring UninstallText(const wchar_t* name) {
  wchar_t value[1024] = {};
  DWORD size = sizeof(value);
  if (::RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS) {
    return L"(none)";
  }
  return value;
}

std::optional<DWORD> UninstallNumber(const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (::RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

// The target and icon of a shell link, as the shell reads them.
struct TLink {
  std::wstring target;
  std::wstring icon;
};

std::optional<TLink> ReadShortcut(const std::filesystem::path& path) {
  // From here on each path must reach CoUninitialize, so nothing below returns early. The
  // interfaces are released before it, as they must not be used once COM is closed.
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return std::nullopt;
  std::optional<TLink> link;
  IShellLinkW* shell = nullptr;
  IPersistFile* file = nullptr;
  // The steps stop at the first failure and leave the later pointers null, which the releases
  // below test for.
  if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&shell))) &&
      SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
    wchar_t target[MAX_PATH] = {};
    wchar_t icon[MAX_PATH] = {};
    int index = 0;
    if (SUCCEEDED(shell->GetPath(target, MAX_PATH, nullptr, 0)) &&
        SUCCEEDED(shell->GetIconLocation(icon, MAX_PATH, &index))) {
      link = TLink{target, icon};
    }
  }
  if (file) file->Release();
  if (shell) shell->Release();
  ::CoUninitialize();
  return link;
}

std::vector<std::wstring> InstalledFiles() {
  std::vector<std::wstring> files;
  std::istringstream names(ORVENTO_WINDOWS_FILES);
  for (std::string name; names >> name;) files.push_back(Wide(name));
  // Appended here so that both the check for the files and the sum of their sizes include the
  // uninstaller.
  files.push_back(L"Uninstall.exe");
  return files;
}

TEST(Installed, EveryFileLiesInTheUsersProgramsFolder) {
  for (const std::wstring& file : InstalledFiles()) {
    EXPECT_TRUE(std::filesystem::is_regular_file(InstallFolder() / file))
        << (InstallFolder() / file);
  }
}

TEST(Installed, TheStartMenuShortcutStartsTheInstalledProgramWithItsIcon) {
  const std::filesystem::path program = InstallFolder() / L"Orvento.exe";
  const std::optional<TLink> link = ReadShortcut(Shortcut());
  ASSERT_TRUE(link) << "no shortcut at " << Shortcut();
  EXPECT_EQ(Lower(link->target), Lower(program.wstring()));
  EXPECT_EQ(Lower(link->icon), Lower(program.wstring()));
}

TEST(Installed, AppsAndFeaturesListsTheProgram) {
  const std::wstring folder = InstallFolder().wstring();
  // The quotes keep a folder name with spaces in one piece on the command line; the switch for the
  // silent run follows outside them.
  const std::wstring uninstaller = L"\"" + folder + L"\\Uninstall.exe\"";
  EXPECT_EQ(UninstallText(L"DisplayName"), L"Orvento");
  EXPECT_EQ(UninstallText(L"DisplayVersion"), Wide(ORVENTO_VERSION));
  EXPECT_EQ(UninstallText(L"Publisher"), L"The Orvento developers");
  EXPECT_EQ(Lower(UninstallText(L"DisplayIcon")), Lower(folder + L"\\Orvento.exe,0"));
  EXPECT_EQ(Lower(UninstallText(L"UninstallString")), Lower(uninstaller));
  EXPECT_EQ(Lower(UninstallText(L"QuietUninstallString")), Lower(uninstaller + L" /S"));
  // In KiB, as Windows reads it: the installed files' size, rounded either way.
  std::uintmax_t bytes = 0;
  for (const std::wstring& file : InstalledFiles()) {
    std::error_code error;
    bytes += std::filesystem::file_size(InstallFolder() / file, error);
  }
  const std::optional<DWORD> size = UninstallNumber(L"EstimatedSize");
  ASSERT_TRUE(size);
  // The registered size may be off by 8 KiB either way: 10485760 bytes are 10240 KiB, so 10232 to
  // 10248 would pass.
  EXPECT_NEAR(static_cast<double>(*size), static_cast<double>(bytes) / 1024, 8.0);
}

// Expects the opposite state to the Installed tests, so the two groups cannot pass in the same
// run. The last check needs the program to have saved its settings before it was removed.
TEST(Removed, NothingButTheUsersSettingsIsLeft) {
  EXPECT_FALSE(std::filesystem::exists(InstallFolder())) << InstallFolder();
  EXPECT_FALSE(std::filesystem::exists(Shortcut())) << Shortcut();
  EXPECT_FALSE(KeyExists(kUninstallKey));
  EXPECT_TRUE(KeyExists(L"Orvento")) << "the settings the installed program saved are gone";
}

}  // namespace
