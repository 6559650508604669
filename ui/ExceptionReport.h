#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

// The application's title: the program file's name without its folder and without
// everything from its first full stop on, every character after the first in lower case.
std::string ApplicationTitle(std::string_view programPath);

// The text the report shows: the message, with a full stop appended when it is not empty
// and its last character sorts after ".".
std::string ReportText(std::string_view message);

// Where reports go. The application's default is a modal critical message box.
class ExceptionReporter {
 public:
  virtual ~ExceptionReporter() = default;
  virtual void Report(const std::string& title, const std::string& text) = 0;
};

// Reports the exception being handled; call it only inside a catch block.
void ReportCurrentException() noexcept;
// Reports an exception caught elsewhere; ignores an empty pointer.
void ReportException(std::exception_ptr error) noexcept;

// Runs one entry from Qt into our code: an exception that escapes it is reported and the
// program goes on. Everything the action changed before the exception stays changed.
template <class Action>
void Guard(Action&& action) noexcept {
  try {
    std::forward<Action>(action)();
  } catch (...) {
    ReportCurrentException();
  }
}

// Installed for its lifetime instead of the message box, so that a test never blocks on a
// modal dialog; keeps every report it receives.
class RecordingReporter : public ExceptionReporter {
 public:
  RecordingReporter();
  ~RecordingReporter() override;
  RecordingReporter(const RecordingReporter&) = delete;
  RecordingReporter& operator=(const RecordingReporter&) = delete;

  void Report(const std::string& title, const std::string& text) override;
  const std::vector<std::string>& Texts() const { return texts_; }
  const std::string& LastTitle() const { return lastTitle_; }
  void Clear() { texts_.clear(); }

 private:
  ExceptionReporter* previous_;
  std::vector<std::string> texts_;
  std::string lastTitle_;
};

}  // namespace ui
