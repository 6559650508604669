// The profile-file reader: its lines put back together are the text, and every lookup
// agrees with the rules stated plainly.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/Check.h"
#include "fuzz/IniRules.h"
#include "platform/IniFile.h"

namespace {

using platform::TIniLine;

// Consumes the text from the front: `rest` is what no line has accounted for yet, so each Text
// must come off before its Ending.
void CheckLines(std::string_view text, const platform::TIniText& parsed) {
  // A leading byte order mark belongs to no line, so it is skipped before any pointers are
  // compared.
  std::string_view rest = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
  const std::vector<TIniLine>& lines = parsed.Lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TIniLine& line = lines[i];
    // Each line is the next stretch of the text, views into it, nothing dropped or added.
    FUZZ_CHECK(line.Text.data() == rest.data());
    // substr clamps at the end of `rest`, so an overlong Text fails here, before remove_prefix
    // would be given too large a count.
    FUZZ_CHECK(rest.substr(0, line.Text.size()) == line.Text);
    rest.remove_prefix(line.Text.size());
    FUZZ_CHECK(line.Ending.data() == rest.data());
    FUZZ_CHECK(rest.starts_with(line.Ending));
    rest.remove_prefix(line.Ending.size());

    FUZZ_CHECK(line.Text.find('\n') == std::string_view::npos);
    FUZZ_CHECK(line.Ending == "\n" || line.Ending == "\r\n" ||
               (line.Ending.empty() && i + 1 == lines.size()));
    // "a\r\n" must split into "a" and "\r\n", not "a\r" and "\n"; a CR elsewhere may stay in Text.
    FUZZ_CHECK(!(line.Ending == "\n" && line.Text.ends_with('\r')));
    if (line.Kind != TIniLine::TKind::Other) FUZZ_CHECK(fuzz::Trimmed(line.Name) == line.Name);
    if (line.Kind == TIniLine::TKind::Entry) {
      FUZZ_CHECK(line.Name.find('=') == std::string_view::npos);
      // The value starts after the first '=' and is untrimmed: "a=b=c" gives "b=c".
      FUZZ_CHECK(line.Text.substr(line.Text.find('=') + 1) == line.Value);
    }
  }
  FUZZ_CHECK(rest.empty());
}

// `expected` is searched in lower case while the reader gets the names as spelled, so differences
// in case are tested too.
void CheckLookup(const fuzz::TValues& expected, const platform::TIniText& parsed,
                 std::string_view section, std::string_view key) {
  const auto found = expected.find({fuzz::Lower(section), fuzz::Lower(key)});
  const std::optional<std::string_view> value = platform::ReadProfileValue(parsed, section, key);
  FUZZ_CHECK(found == expected.end() ? !value : value == fuzz::ReaderValue(found->second));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const platform::TIniText parsed(text);
  CheckLines(text, parsed);

  // Every section name against every key name the text holds, a bounded number of each.
  constexpr std::size_t kNamesOfEachKind = 12;
  // The seeds guarantee one lookup even for empty text and count towards the limit, leaving 11
  // names of each kind from the text.
  std::vector<std::string_view> sections{"frekvence"};
  std::vector<std::string_view> keys{"m1"};
  for (const TIniLine& line : parsed.Lines()) {
    auto& names = line.Kind == TIniLine::TKind::Section ? sections : keys;
    if (line.Kind != TIniLine::TKind::Other && names.size() < kNamesOfEachKind) {
      names.push_back(line.Name);
    }
  }
  // Worked out from the raw text, not from `parsed`.
  const fuzz::TValues expected = fuzz::ExpectedValues(text);
  for (const std::string_view section : sections) {
    for (const std::string_view key : keys) CheckLookup(expected, parsed, section, key);
  }
  return 0;
}
