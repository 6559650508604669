#pragma once

namespace ui {

// Makes the Qt event loop serve the requests that workers hand to the main thread: a queued
// request soon makes the loop run every pending request, and a queued request that raises is
// shown with the application's exception report. Call it on the main thread once the
// QApplication exists; later calls do nothing. Both hooks are removed with the application.
void ServeMainThreadRequests();

}  // namespace ui
