/*
 * Turns an exception into a title and a text and hands them to the reporter that current points
 * at. That is the message box until a RecordingReporter is constructed, which takes its place and
 * puts the earlier one back when destroyed. ShowException lets nothing escape, even when the
 * reporter throws.
 */
#include "ui/ExceptionReport.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <cctype>

#include "core/Text.h"
#include "platform/ApplicationException.h"

namespace ui {
namespace {

class MessageBoxReporter : public ExceptionReporter {
 public:
  void Report(const std::string& title, const std::string& text) override {
    QMessageBox::critical(QApplication::activeWindow(), core::TextFromBytes(title),
                          core::TextFromBytes(text));
  }
};

MessageBoxReporter messageBox;
ExceptionReporter* current = &messageBox;

}  // namespace

// "/opt/PANEL.v2.exe" gives "Panel"; a file name that starts with a full stop gives an empty
// title.
std::string ApplicationTitle(std::string_view programPath) {
  const auto slash = programPath.find_last_of("/\\");
  std::string_view name =
      slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  std::string title(name);
  for (std::size_t i = 1; i < title.size(); ++i) {
    title[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
  }
  return title;
}

void ShowException(std::exception_ptr error) noexcept {
  if (!error) return;
  try {
    // applicationFilePath() needs an application object; without one the title is empty.
    const std::string program = QCoreApplication::instance()
                                    ? QCoreApplication::applicationFilePath().toStdString()
                                    : std::string();
    current->Report(ApplicationTitle(program),
                    platform::ReportText(platform::ExceptionMessage(error)));
  } catch (...) {
    // A report that cannot be shown must not take the program down with it.
  }
}

RecordingReporter::RecordingReporter() : previous_(current) {
  current = this;
}

// Nested recorders must end in reverse order of construction, or current would point at a dead
// one.
RecordingReporter::~RecordingReporter() {
  current = previous_;
}

void RecordingReporter::Report(const std::string& title, const std::string& text) {
  lastTitle_ = title;
  texts_.push_back(text);
}

}  // namespace ui
