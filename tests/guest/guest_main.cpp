// The test program inside the guest: the console is also the line to the host.
#include <gtest/gtest.h>

#include "tests/guest/HostLink.h"

int main(int argc, char** argv) {
  OpenHostLink();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
