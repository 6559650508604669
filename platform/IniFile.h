#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Profile (INI) text: "[section]" header lines, "key=value" lines, ';' comment lines.
// Section and key names compare case-insensitively (ASCII letters) with blanks around them
// trimmed; lines end in LF or CRLF; bytes are kept as they are (8-bit text). Within a name
// that occurs more than once, the first occurrence counts: the first section of a name, the
// first key of a name in it. Lines before the first header belong to no section.
struct TIniLine {
  enum class TKind { Other, Section, Entry };
  std::string_view Text;    // the line without its end
  std::string_view Ending;  // "\n", "\r\n", or empty on a last line without one
  TKind Kind = TKind::Other;
  std::string_view Name;   // Section: the name in brackets; Entry: the key
  std::string_view Value;  // Entry: everything after the first '=', exactly as written
};

// A section: the index of its header line and one past its last line in TIniText::Lines().
struct TIniSection {
  std::size_t Header;
  std::size_t End;
};

// A parsed view over profile text; it refers into the text, which must outlive it.
class TIniText {
 public:
  explicit TIniText(std::string_view text);

  const std::vector<TIniLine>& Lines() const { return lines_; }
  std::optional<TIniSection> FindSection(std::string_view name) const;
  const TIniLine* FindEntry(const TIniSection& section, std::string_view key) const;

  // The text with key set to value in section, every other byte kept: an existing value is
  // replaced in place, a new key goes after the section's last key, a new section at the end.
  std::string WithValue(std::string_view section, std::string_view key,
                        std::string_view value) const;

 private:
  std::string_view LineEnd() const;
  // The ending that closes the last line, which has none, without changing what it says.
  std::string_view EndingFor(const TIniLine& unended) const;

  std::string_view text_;
  std::vector<TIniLine> lines_;
};

// The longest value the reader hands out; longer values are cut to this many bytes.
inline constexpr std::size_t kIniMaxValueLength = 1023;

// The value of key in section as the reader hands it out: surrounding blanks trimmed, cut to
// kIniMaxValueLength bytes. Nothing when the section or the key is missing.
std::optional<std::string_view> ReadProfileValue(const TIniText& text, std::string_view section,
                                                 std::string_view key);

// Reads values from a profile file (see ReadProfileValue). A missing or unreadable file,
// section or key gives the default.
class TIniFile {
 public:
  // The path as the system names files: a path made from 8-bit text would lose the letters
  // of a folder name that the Windows code page has none for.
  explicit TIniFile(std::filesystem::path path);  // no file access here

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;

 private:
  std::filesystem::path path_;
};

}  // namespace platform
