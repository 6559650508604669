#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

// The application's one report for errors that have no caller to go to: what a worker or a
// queued request raised, and what escapes an entry from the event loop into the program's own
// code. The program shows it its own way (a message box, a log line) by setting the handler.
namespace platform {

// The exception's message: its own for a platform::Exception or any std::exception,
// "Unknown exception" for anything else.
std::string ExceptionMessage(std::exception_ptr error);

// The text a report shows: the message, with a full stop appended when it is not empty and
// its last character sorts after ".".
std::string ReportText(std::string_view message);

// Hands the error to the report. Ignores an empty pointer; a report that fails is absorbed.
void HandleApplicationException(std::exception_ptr error) noexcept;

// Replaces the report and answers the one it replaced; an empty handler restores the default,
// which writes the message to standard error.
std::function<void(std::exception_ptr)> SetApplicationExceptionHandler(
    std::function<void(std::exception_ptr)> handler);

// Runs one entry from the event loop into the program's code: an exception that escapes it
// goes to the report and the program goes on. Everything the action changed before the
// exception stays changed.
template <class Action>
void Guard(Action&& action) noexcept {
  try {
    std::forward<Action>(action)();
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

}  // namespace platform
