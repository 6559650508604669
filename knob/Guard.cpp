#include "knob/Guard.h"

#include <iostream>

namespace knob {
namespace {

std::function<void(std::exception_ptr)>& Report() {
  static std::function<void(std::exception_ptr)> report;
  return report;
}

void WriteToStandardError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& exception) {
    std::cerr << exception.what() << '\n';
  } catch (...) {
    std::cerr << "Unknown exception\n";
  }
}

}  // namespace

void SetExceptionReport(std::function<void(std::exception_ptr)> report) {
  Report() = std::move(report);
}

void ReportException(std::exception_ptr error) noexcept {
  try {
    if (Report()) {
      Report()(error);
    } else {
      WriteToStandardError(error);
    }
  } catch (...) {
    // A report that cannot be given must not take the program down with it.
  }
}

}  // namespace knob
