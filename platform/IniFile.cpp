/*
 * Cuts profile text into lines that are views into the caller's bytes and sorts them into headers,
 * entries and the rest as the text is parsed. Lookups then scan those lines in order: first a
 * section, then a key between its header and the next one. Changing a value edits a copy of the
 * text, at offsets worked out from where the views point, so untouched bytes stay as they were.
 * The file reader loads and parses the whole file again on each call, keeping nothing but the
 * path.
 */
#include "platform/IniFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {

namespace {

constexpr std::string_view kBlanks = " \t";
// Editors on Windows like to start UTF-8 files with this mark; it is not part of the first line.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string_view SkipLeadingBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  text.remove_prefix(first == std::string_view::npos ? text.size() : first);
  return text;
}

std::string_view TrimBlanks(std::string_view text) {
  text = SkipLeadingBlanks(text);
  // On an empty view the search gives npos, and npos + 1 wraps to 0, so nothing is removed. For
  // "ab " the last non-blank is at 1, and 3 - 2 = 1 character goes.
  text.remove_suffix(text.size() - (text.find_last_not_of(kBlanks) + 1));
  return text;
}

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// A line that fits no form keeps the kind Other and an empty name. An opening bracket settles the
// matter: "[a=b" has no closing bracket and is Other, not an entry with the key "[a".
void Classify(TIniLine& line) {
  const std::string_view content = TrimBlanks(line.Text);
  if (content.empty() || content.front() == ';') return;
  if (content.front() == '[') {
    const std::size_t close = content.find(']');
    if (close == std::string_view::npos) return;
    line.Kind = TIniLine::TKind::Section;
    // For "[ab] x" the bracket closes at 3, so two characters from 1 on give "ab"; what follows
    // the bracket is ignored.
    line.Name = TrimBlanks(content.substr(1, close - 1));
    return;
  }
  const std::size_t equals = line.Text.find('=');
  if (equals == std::string_view::npos) return;
  line.Kind = TIniLine::TKind::Entry;
  line.Name = TrimBlanks(line.Text.substr(0, equals));
  // Stays a view into the line even when nothing follows the '=', since WithValue takes its place
  // in the text from this pointer.
  line.Value = line.Text.substr(equals + 1);
}

}  // namespace

TIniText::TIniText(std::string_view text) : text_(text) {
  // The mark is skipped for parsing only; text_ still holds it, so WithValue gives it back.
  std::size_t pos = text.starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0;
  while (pos < text.size()) {
    const std::size_t newline = text.find('\n', pos);
    const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    std::size_t textEnd = newline == std::string_view::npos ? text.size() : newline;
    // A CR belongs to the ending only in front of a LF. The test against pos keeps an empty line
    // from looking back into the line before it.
    if (newline != std::string_view::npos && textEnd > pos && text[textEnd - 1] == '\r') --textEnd;
    TIniLine line;
    line.Text = text.substr(pos, textEnd - pos);
    // An empty ending still points just past its line, which gives WithValue a valid offset there.
    line.Ending = text.substr(textEnd, next - textEnd);
    Classify(line);
    lines_.push_back(line);
    pos = next;
  }
}

std::optional<TIniSection> TIniText::FindSection(std::string_view name) const {
  for (std::size_t header = 0; header < lines_.size(); ++header) {
    const TIniLine& line = lines_[header];
    if (line.Kind != TIniLine::TKind::Section || !NamesEqual(line.Name, name)) continue;
    std::size_t end = header + 1;
    while (end < lines_.size() && lines_[end].Kind != TIniLine::TKind::Section) ++end;
    return TIniSection{header, end};
  }
  return std::nullopt;
}

const TIniLine* TIniText::FindEntry(const TIniSection& section, std::string_view key) const {
  for (std::size_t i = section.Header + 1; i < section.End; ++i) {
    const TIniLine& line = lines_[i];
    if (line.Kind == TIniLine::TKind::Entry && NamesEqual(line.Name, key)) return &line;
  }
  return nullptr;
}

std::string TIniText::WithValue(std::string_view section, std::string_view key,
                                std::string_view value) const {
  const std::string_view eol = LineEnd();
  const std::string entry = std::string(key) + "=" + std::string(value);
  std::string result(text_);
  const auto offsetOf = [this](std::string_view part) {
    return static_cast<std::size_t>(part.data() - text_.data());
  };

  const std::optional<TIniSection> found = FindSection(section);
  if (!found) {
    if (!lines_.empty()) {
      // An unended last line must be closed first, or the new header would run on from it.
      if (lines_.back().Ending.empty()) result += EndingFor(lines_.back());
      if (!TrimBlanks(lines_.back().Text).empty()) result += eol;  // a blank line before it
    }
    result += "[" + std::string(section) + "]";
    result += eol;
    result += entry;
    result += eol;
    return result;
  }

  if (const TIniLine* existing = FindEntry(*found, key)) {
    // Spaces after '=' are the writer's layout: keep them, replace only the value itself. A tab
    // goes with the value: integers read back with leading spaces only.
    std::string_view old = existing->Value;
    // With only spaces after the '=' the search gives npos, so min takes them all and the value
    // goes in behind them. "k=  5" set to 7 becomes "k=  7".
    old.remove_prefix(std::min(old.find_first_not_of(' '), old.size()));
    result.replace(offsetOf(old), old.size(), value);
    return result;
  }

  // Starts at the header, so a section without keys gets its first one right below it. Comments
  // and blank lines after the last key stay behind the new entry.
  const TIniLine* last = &lines_[found->Header];
  for (std::size_t i = found->Header + 1; i < found->End; ++i) {
    if (lines_[i].Kind == TIniLine::TKind::Entry) last = &lines_[i];
  }
  // When the last line has no ending, the new entry brings the line break in front and becomes the
  // unended last line itself: "[a]", LF, "k=1" gains LF, "j=2".
  const std::size_t at = offsetOf(last->Ending) + last->Ending.size();
  result.insert(
      at, last->Ending.empty() ? std::string(EndingFor(*last)) + entry : entry + std::string(eol));
  return result;
}

std::string_view TIniText::EndingFor(const TIniLine& unended) const {
  // A CR that ends the text is part of the last line; a LF after it would take it away.
  return unended.Text.ends_with('\r') ? "\r\n" : LineEnd();
}

std::string_view TIniText::LineEnd() const {
  return !lines_.empty() && lines_.front().Ending == "\r\n" ? "\r\n" : "\n";
}

std::optional<std::string_view> ReadProfileValue(const TIniText& text, std::string_view section,
                                                 std::string_view key) {
  const std::optional<TIniSection> found = text.FindSection(section);
  const TIniLine* entry = found ? text.FindEntry(*found, key) : nullptr;
  if (!entry) return std::nullopt;
  // Trimming comes before the cut, so leading blanks don't use up the length, but a cut value can
  // end in a blank.
  return TrimBlanks(entry->Value).substr(0, kIniMaxValueLength);
}

TIniFile::TIniFile(std::filesystem::path path) : path_(std::move(path)) {}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  // Only a regular file is read: a folder, pipe or device of that name counts as no file.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path_, error)) return std::string(defaultValue);
  std::ifstream in(path_, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  // The value found is a view into bytes, so it is copied into a string before bytes goes away.
  return std::string(ReadProfileValue(TIniText(bytes), section, key).value_or(defaultValue));
}

}  // namespace platform
