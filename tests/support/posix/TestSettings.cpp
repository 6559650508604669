/*
 * Keeps a test's settings as sections of name=value lines in a temporary configuration home.
 * Replace records a subkey in memory and rewrites the file from that record, while Values parses
 * the file itself and so also sees what others wrote there.
 */
#include "tests/support/TestSettings.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/posix/TempConfigHome.h"

// The settings file is written anew from every subkey given so far.
struct TTestSettings::TImpl {
  TTempConfigHome home;
  std::map<std::string, TValues> subkeys;

  void Write() const {
    std::filesystem::create_directories(home.SettingsFolder());
    std::ofstream file(home.SettingsFile());
    for (const auto& [subkey, values] : subkeys) {
      file << "[" << subkey << "]\n";
      for (const auto& [name, text] : values) file << name << "=" << text << "\n";
    }
  }

  std::string Text() const {
    std::ifstream file(home.SettingsFile(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

TTestSettings::TTestSettings() : impl_(std::make_unique<TImpl>()) {}

TTestSettings::~TTestSettings() = default;

void TTestSettings::Replace(const std::string& subkey, const TValues& values) {
  impl_->subkeys[subkey] = values;
  // Rewrites the whole file from the map, so values that reached the file by another way are lost.
  impl_->Write();
}

TTestSettings::TValues TTestSettings::Values(const std::string& subkey) const {
  TValues values;
  std::istringstream text(impl_->Text());
  // The name ends at the first equals sign, since \w does not match one: "a=b=c" gives the name a
  // and the text "b=c".
  const std::regex entry(R"(^(\w+)=(.*)$)");
  bool inSubkey = false;
  for (std::string line; std::getline(text, line);) {
    if (line.starts_with('[')) {
      inSubkey = line == "[" + subkey + "]";
      continue;
    }
    std::smatch match;
    if (inSubkey && std::regex_match(line, match, entry)) values.emplace(match[1], match[2]);
  }
  return values;
}

// A file where the settings folder belongs.
void TTestSettings::PreventSaving() {
  // The folder has to go first, as a file cannot be opened for writing where a directory stands.
  std::filesystem::remove_all(impl_->home.SettingsFolder());
  std::ofstream(impl_->home.SettingsFolder()) << "a file where the settings folder belongs";
}
