#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/IniFile.h"
#include "tests/support/TempConfig.h"

namespace {

TEST(IniFileTest, PipeGivesDefaultWithoutOpeningIt) {
  const TTempFolder folder{"ini_file_test"};
  const std::string pipe = (folder.Path() / "pipe.dat").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // A pipe without a writer would block a plain open: reaching the check proves it was skipped.
  EXPECT_EQ(platform::TIniFile(pipe).ReadString("frekvence", "m1", "(default)"), "(default)");
}

}  // namespace
