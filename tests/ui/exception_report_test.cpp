/*
 * Checks the way from a thrown exception to the report a user reads: the title taken from the
 * program's path, the closing full stop, and Guard, which passes whatever escapes an action to the
 * reporter in force. A RecordingReporter is in force from its construction until it ends, so it
 * has to exist before the guarded actions run.
 */
#include "ui/ExceptionReport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <stdexcept>

#include "platform/ApplicationException.h"
#include "platform/Exception.h"

namespace {

TEST(ApplicationTitle, NameWithoutFolderAndExtensionInLowerCaseAfterTheFirst) {
  // Both kinds of slash end the folder, and the name is cut at its first dot: "orvento.test.bin"
  // gives "orvento" and ".hidden" gives nothing. The first character keeps its case.
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {"/usr/local/bin/Orvento", "Orvento"},
      {"C:\\Program Files\\ORVENTO.EXE", "Orvento"},
      {"/opt/panel/orvento.test.bin", "orvento"},
      {"RECEIVER", "Receiver"},
      {"/tmp/.hidden", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::ApplicationTitle(c.path), c.title) << c.path;
}

TEST(ReportText, FullStopOnlyAfterCharactersThatSortAfterIt) {
  // The last character decides by its code: '/' (0x2F) and '?' (0x3F) lie above '.' (0x2E) and get
  // a full stop, while '!' (0x21), ',' (0x2C) and '.' itself do not.
  const struct {
    const char* message;
    const char* text;
  } cases[] = {
      {"Unable to open com port: 2", "Unable to open com port: 2."},
      {"Stack is empty", "Stack is empty."},
      {"Already ends.", "Already ends."},
      {"Question?", "Question?."},
      {"Bang!", "Bang!"},
      {"comma,", "comma,"},
      {"slash/", "slash/."},
      {"", ""},
      {"\xC8"
       "esk\xE9",
       "\xC8"
       "esk\xE9."},
  };
  // The case ending in byte 0xE9 holds only if characters compare as unsigned; as a signed char it
  // would be negative and sort before the full stop.
  for (const auto& c : cases) EXPECT_EQ(platform::ReportText(c.message), c.text) << c.message;
}

TEST(Guard, ReportsEscapingExceptionsAndKeepsWhatTheActionDidBefore) {
  ui::RecordingReporter reporter;
  int steps = 0;
  platform::Guard([&] {
    ++steps;
    throw platform::Exception("Operation failed: 5");
  });
  platform::Guard([&] { throw std::runtime_error("plain"); });
  platform::Guard([&] { throw 42; });
  platform::Guard([&] { ++steps; });
  // The first action counted its step before it threw and the last one ran through, which makes 2.
  EXPECT_EQ(steps, 2);
  // Four actions leave three texts, as the one that returns normally reports nothing. A thrown int
  // carries no message and gets a fixed text.
  EXPECT_EQ(reporter.Texts(),
            (std::vector<std::string>{"Operation failed: 5.", "plain.", "Unknown exception."}));
  EXPECT_EQ(reporter.LastTitle(),
            ui::ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
}

TEST(RecordingReporter, RestoresThePreviousReporterWhenItEnds) {
  ui::RecordingReporter outer;
  {
    ui::RecordingReporter inner;
    platform::Guard([] { throw platform::Exception("inner"); });
    EXPECT_EQ(inner.Texts().size(), 1u);
  }
  platform::Guard([] { throw platform::Exception("outer"); });
  // Holding just its own text shows that the inner failure was not reported to both.
  EXPECT_EQ(outer.Texts(), std::vector<std::string>{"outer."});
}

}  // namespace
