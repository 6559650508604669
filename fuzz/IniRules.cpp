#include "fuzz/IniRules.h"

#include "platform/IniFile.h"

namespace fuzz {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<std::string> ExpectedValue(std::string_view text, std::string_view section,
                                         std::string_view key) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  bool inside = false;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (newline != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

    const std::string_view content = Trimmed(line);
    if (content.starts_with('[') && content.find(']') != std::string_view::npos) {
      // Only the first section of the name counts: leaving it ends the search.
      if (inside) return std::nullopt;
      inside = SameName(Trimmed(content.substr(1, content.find(']') - 1)), section);
      continue;
    }
    if (!inside || content.empty() || content.starts_with(';') || content.starts_with('[')) {
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (SameName(Trimmed(line.substr(0, equals)), key)) {
      return std::string(Trimmed(line.substr(equals + 1)).substr(0, platform::kIniMaxValueLength));
    }
  }
  return std::nullopt;
}

}  // namespace fuzz
