#pragma once

#include <string>
#include <string_view>

// The station's log: standard error, one line a message, each with its level, so that the
// journal files it right when the station runs as a service and a terminal shows it plainly
// otherwise. What a window would show in a message box is logged instead, as an error.
namespace station {

// The syslog levels the station uses.
enum class TLevel { kError = 3, kWarning = 4, kInfo = 6 };

// The line for a message: with a "<N>" priority prefix for the journal, else with the level
// as a word; line ends inside the message become blanks, so that it stays one line.
std::string LogLine(TLevel level, std::string_view message, bool forJournal);

// Writes the message's line to standard error, in the journal's form when standard error is
// the journal's stream.
void Log(TLevel level, std::string_view message);

// Whether standard error is the stream that JOURNAL_STREAM names.
bool StandardErrorIsJournal();

}  // namespace station
