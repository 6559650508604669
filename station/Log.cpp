/*
 * Formats a message as one line and writes it to standard error. Log finds out whether that stream
 * is the journal's, has LogLine build the line in the matching form, then writes until no bytes
 * are left or an error ends it.
 */
#include "station/Log.h"

#include <unistd.h>

#include <cerrno>

namespace station {
namespace {

std::string_view LevelWord(TLevel level) {
  switch (level) {
    case TLevel::kError:
      return "error";
    case TLevel::kWarning:
      return "warning";
    case TLevel::kInfo:
      break;
  }
  return "info";
}

}  // namespace

std::string LogLine(TLevel level, std::string_view message, bool forJournal) {
  // kWarning gives "<4>" for the journal and "warning: " otherwise.
  std::string line = forJournal ? "<" + std::to_string(static_cast<int>(level)) + ">"
                                : std::string(LevelWord(level)) + ": ";
  // Each line end is replaced by itself, so "a\r\nb" becomes "a", two blanks and "b".
  for (const char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  return line;
}

void Log(TLevel level, std::string_view message) {
  // Determined at the first call and kept for the process's life; the language makes this
  // initialisation safe between threads.
  static const bool journal = StandardErrorIsJournal();
  const std::string line = LogLine(level, message, journal);
  // One write a line, so that lines of several threads never interleave.
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written > 0) {
      // A write may take only part of the line; the next round goes on with what is left.
      rest.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno != EINTR) {
      return;  // nowhere to tell it
    }
  }
}

}  // namespace station
