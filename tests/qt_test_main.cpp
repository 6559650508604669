#include <gtest/gtest.h>

#include <QApplication>

#include "core/MainThreadRequests.h"
#include "tests/TestPlatform.h"
#include "ui/ExceptionReport.h"

// Entry of every widget test: one application object for the whole run, on the offscreen
// platform unless told otherwise, serving workers' requests from its event loop as the
// program does.
int main(int argc, char** argv) {
  UseOffscreenPlatformByDefault();
  QApplication app(argc, argv);
  core::ServeMainThreadRequests(ui::ShowException);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
