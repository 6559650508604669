// The station's log lines, for a terminal and for the journal.
#include "station/Log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/TempConfig.h"

namespace {

using station::TLevel;

TEST(Log, ALineCarriesItsLevelAsAPriorityForTheJournalElseAsAWord) {
  const struct {
    TLevel level;
    const char* message;
    bool journal;
    const char* line;
  } cases[] = {
      {TLevel::kError, "Unable to open com port: 2.", true, "<3>Unable to open com port: 2.\n"},
      {TLevel::kWarning, "refused", true, "<4>refused\n"},
      {TLevel::kInfo, "Port /dev/ttyUSB0", true, "<6>Port /dev/ttyUSB0\n"},
      {TLevel::kError, "Unable to open com port: 2.", false,
       "error: Unable to open com port: 2.\n"},
      {TLevel::kWarning, "refused", false, "warning: refused\n"},
      {TLevel::kInfo, "started", false, "info: started\n"},
      {TLevel::kError, "two\nlines\r\n", true, "<3>two lines  \n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(station::LogLine(c.level, c.message, c.journal), c.line) << c.message;
  }
}

// Standard error is the journal's stream only when JOURNAL_STREAM names its device and inode;
// a variable inherited by a program whose standard error goes elsewhere does not count.
TEST(Log, StandardErrorIsTheJournalOnlyWhenTheVariableNamesIt) {
  struct stat status {};
  ASSERT_EQ(::fstat(STDERR_FILENO, &status), 0);
  const std::string own = std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
  {
    const TScopedEnv stream("JOURNAL_STREAM", own.c_str());
    EXPECT_TRUE(station::StandardErrorIsJournal());
  }
  {
    const std::string other =
        std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino + 1);
    const TScopedEnv stream("JOURNAL_STREAM", other.c_str());
    EXPECT_FALSE(station::StandardErrorIsJournal());
  }
  const TScopedEnv none("JOURNAL_STREAM", nullptr);
  EXPECT_FALSE(station::StandardErrorIsJournal());
}

}  // namespace
