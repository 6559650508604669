// The settings-file rewrite: the value written reads back equal, every byte outside the
// rewritten line survives, the result parses again and reads as before everywhere else, and
// writing the same value twice changes nothing more.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/Check.h"
#include "fuzz/IniRules.h"
#include "platform/IniFile.h"
#include "platform/IntText.h"

namespace {

using platform::TIniLine;

// The next line of the input, up to '\n' or the end.
std::string_view NextLine(std::string_view& input) {
  const std::size_t end = std::min(input.find('\n'), input.size());
  const std::string_view line = input.substr(0, end);
  input.remove_prefix(std::min(end + 1, input.size()));
  return line;
}

// A section or key name as the program writes them: letters, digits and '_', never empty.
std::string Name(std::string_view line, std::string_view fallback) {
  std::string name(line);
  std::erase_if(name, [](char c) {
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
             c == '_');
  });
  return name.empty() ? std::string(fallback) : name;
}

// Read as the settings store reads an integer: the whole value after '='.
std::optional<int32_t> StoredInteger(std::string_view text, std::string_view section,
                                     std::string_view key) {
  const platform::TIniText parsed(text);
  const std::optional<platform::TIniSection> found = parsed.FindSection(section);
  const TIniLine* entry = found ? parsed.FindEntry(*found, key) : nullptr;
  return entry ? platform::ParseInt32(entry->Value) : std::nullopt;
}

// after is before with the text of one line changed: some line of before ends where their
// common start has not yet ended and starts where their common end has already begun. (The
// longest common start and end may overlap the change: in "Top=5\rX\r\n" rewritten to
// "Top=5\r\n" the common start takes the CR that follows the old value.)
void CheckOnlyOneLineChanged(std::string_view before, std::string_view after) {
  const std::size_t limit = std::min(before.size(), after.size());
  std::size_t prefix = 0;
  while (prefix < limit && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < limit && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  if (prefix + suffix >= before.size()) return;  // nothing of before was lost
  const platform::TIniText parsed(before);
  const auto holdsTheChange = [&](const TIniLine& line) {
    const auto start = static_cast<std::size_t>(line.Text.data() - before.data());
    const std::size_t kept = before.size() - (start + line.Text.size());
    return start <= prefix && kept <= suffix && start + kept <= after.size();
  };
  FUZZ_CHECK(std::any_of(parsed.Lines().begin(), parsed.Lines().end(), holdsTheChange));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input: a section line, a key line, a value line, then the file's text.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string section = Name(NextLine(input), "Formular");
  const std::string key = Name(NextLine(input), "Top");
  const int32_t value = platform::ParseInt32(NextLine(input)).value_or(0);
  const std::string_view before = input;

  const std::string written = platform::IntToText(value);
  const std::string after = platform::TIniText(before).WithValue(section, key, written);

  FUZZ_CHECK(StoredInteger(after, section, key) == value);
  CheckOnlyOneLineChanged(before, after);

  // The value reads back as written, after the layout's spaces, and every other value of the
  // file reads as it did.
  fuzz::TValues valuesBefore = fuzz::ExpectedValues(before);
  fuzz::TValues valuesAfter = fuzz::ExpectedValues(after);
  const auto stored = valuesAfter.find({fuzz::Lower(section), fuzz::Lower(key)});
  FUZZ_CHECK(stored != valuesAfter.end());
  std::string_view storedValue = stored->second;
  storedValue.remove_prefix(std::min(storedValue.find_first_not_of(' '), storedValue.size()));
  FUZZ_CHECK(storedValue == written);
  valuesAfter.erase(stored);
  valuesBefore.erase({fuzz::Lower(section), fuzz::Lower(key)});
  FUZZ_CHECK(valuesAfter == valuesBefore);

  FUZZ_CHECK(platform::TIniText(after).WithValue(section, key, written) == after);
  return 0;
}
