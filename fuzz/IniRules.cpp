/*
 * Works out from a profile's text, line by line, the values a reader should find. ExpectedValues
 * folds section and key names through Trimmed and Lower but keeps values as written; ReaderValue
 * trims and cuts such a value afterwards.
 */
#include "fuzz/IniRules.h"

#include <optional>
#include <set>

#include "platform/IniFile.h"

namespace fuzz {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

TValues ExpectedValues(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  TValues values;
  std::set<std::string> sectionsSeen;
  std::optional<std::string> section;  // while in the first section of its name
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    // Only a line ended by '\n' loses its '\r'; on an unterminated last line it stays in the
    // value.
    if (newline != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

    const std::string_view content = Trimmed(line);
    const std::size_t close = content.find(']');
    if (content.starts_with('[') && close != std::string_view::npos) {
      std::string name = Lower(Trimmed(content.substr(1, close - 1)));
      // A repeated name leaves no section open, so its keys are dropped: after [A], [B], [a] the
      // last one's lines are skipped.
      section = sectionsSeen.insert(name).second ? std::optional(name) : std::nullopt;
      continue;
    }
    if (!section || content.empty() || content.starts_with(';') || content.starts_with('[')) {
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // try_emplace keeps the value already stored for a repeated key, even an empty one.
    values.try_emplace({*section, Lower(Trimmed(line.substr(0, equals)))}, line.substr(equals + 1));
  }
  return values;
}

std::string ReaderValue(std::string_view written) {
  return std::string(Trimmed(written).substr(0, platform::kIniMaxValueLength));
}

}  // namespace fuzz
