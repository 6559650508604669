#pragma once

#include <exception>
#include <functional>

namespace core {

// Makes the Qt event loop serve the requests that workers hand to the main thread: a queued
// request soon makes the loop run every pending request. Errors that no caller takes go to
// report (the application's exception handler) while the loop serves them. Call it on the main
// thread once the application object exists; later calls do nothing. Both hooks are removed
// with the application.
void ServeMainThreadRequests(std::function<void(std::exception_ptr)> report);

}  // namespace core
