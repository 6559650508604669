#include <gtest/gtest.h>

#include <QApplication>

// Entry of every widget test: one application object for the whole run, on the platform
// that ctest selects (offscreen).
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
