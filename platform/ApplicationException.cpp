#include "platform/ApplicationException.h"

#include <iostream>
#include <mutex>

#include "platform/Exception.h"

namespace platform {
namespace {

struct ExceptionHandler {
  std::mutex lock;
  std::function<void(std::exception_ptr)> handler;
};

// Never destroyed: a worker may still report while the process ends through exit().
ExceptionHandler& CurrentExceptionHandler() {
  static auto* current = new ExceptionHandler;
  return *current;
}

}  // namespace

std::string ExceptionMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

std::string ReportText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

void HandleApplicationException(std::exception_ptr error) noexcept {
  if (!error) return;
  try {
    ExceptionHandler& current = CurrentExceptionHandler();
    std::function<void(std::exception_ptr)> handler;
    {
      std::lock_guard guard(current.lock);
      handler = current.handler;
    }
    // Outside the lock: a report may run a nested event loop that reports again.
    if (handler) {
      handler(error);
    } else {
      std::cerr << ExceptionMessage(error) << '\n';
    }
  } catch (...) {
    // A report that fails must not take the program down with it.
  }
}

std::function<void(std::exception_ptr)> SetApplicationExceptionHandler(
    std::function<void(std::exception_ptr)> handler) {
  ExceptionHandler& current = CurrentExceptionHandler();
  std::lock_guard guard(current.lock);
  return std::exchange(current.handler, std::move(handler));
}

}  // namespace platform
