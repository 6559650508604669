#include <gtest/gtest.h>

#include <QApplication>

#include "ui/MainThreadRequests.h"

// Entry of every widget test: one application object for the whole run, on the platform
// that ctest selects (offscreen), serving workers' requests from its event loop as the
// program does.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::ServeMainThreadRequests();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
