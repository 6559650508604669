#include <gtest/gtest.h>

#include <QApplication>

#include "tests/TestPlatform.h"
#include "ui/MainThreadRequests.h"

// Entry of every widget test: one application object for the whole run, on the offscreen
// platform unless told otherwise, serving workers' requests from its event loop as the
// program does.
int main(int argc, char** argv) {
  UseOffscreenPlatformByDefault();
  QApplication app(argc, argv);
  ui::ServeMainThreadRequests();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
