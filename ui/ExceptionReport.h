#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The application's title: the program file's name without its folder and without
// everything from its first full stop on, every character after the first in lower case.
std::string ApplicationTitle(std::string_view programPath);

// Where reports go. The application's default is a modal critical message box.
class ExceptionReporter {
 public:
  virtual ~ExceptionReporter() = default;
  virtual void Report(const std::string& title, const std::string& text) = 0;
};

// The window's report of an error that no caller takes (the application's exception handler
// while the event loop serves requests): the message's report text under the application's
// title. Ignores an empty pointer.
void ShowException(std::exception_ptr error) noexcept;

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
