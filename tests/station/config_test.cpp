// The station's config file: what it takes, and how a file it cannot use is told.
#include "station/Config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/ExceptionMessage.h"
#include "tests/support/TempConfig.h"

namespace {

// Each test gets a fixture of its own, hence a new folder and a config path where no file exists
// until Write makes one.
class ConfigTest : public ::testing::Test {
 protected:
  // Replaces the whole file on each call. The stream is a temporary, so it is flushed and closed
  // at the end of its statement, before a caller can read the path returned.
  std::filesystem::path Write(const std::string& text) {
    std::ofstream(file_, std::ios::binary) << text;
    return file_;
  }
  // Gives "no exception" when the text is accepted, so a bad config that slips through shows as a
  // mismatch with the expected message.
  std::string Fault(const std::string& text) {
    Write(text);
    return MessageOf<station::EConfig>([&] { station::ReadConfig(file_); });
  }

  // Must stay above file_, whose initialiser uses the folder's path: members are initialised in
  // the order they are declared.
  TTempFolder folder_{"orvento-station-config"};
  const std::filesystem::path file_ = folder_.Path() / "station.conf";
};

TEST_F(ConfigTest, TakesEveryKeyAndDefaultsToTheLoopbackInterfaceAndTheUsualTolerance) {
  const auto full = station::ReadConfig(
      Write("; a comment\n[Station]\nPort = /dev/serial/by-id/usb-FTDI-if00-port0\n"
            "[Remote]\nListen=0.0.0.0:4533\nTolerance=5000\nAllow=192.168.1.0/24\n"));
  EXPECT_EQ(full.port, "/dev/serial/by-id/usb-FTDI-if00-port0");
  EXPECT_EQ(full.listen.host, QHostAddress("0.0.0.0"));
  EXPECT_EQ(full.listen.port, 4533);
  EXPECT_EQ(full.toleranceHz, 5000);
  EXPECT_TRUE(full.allow.Admits(QHostAddress("192.168.1.7")));
  EXPECT_FALSE(full.allow.Admits(QHostAddress::LocalHost));

  // The section and key are in lower case this time and must be found all the same. Only the port
  // is given, so the other values checked are defaults.
  const auto least = station::ReadConfig(Write("[station]\nport=/dev/ttyUSB0\n"));
  EXPECT_EQ(least.port, "/dev/ttyUSB0");
  EXPECT_EQ(least.listen.host, QHostAddress(QHostAddress::LocalHost));
  EXPECT_EQ(least.listen.port, 4532);
  EXPECT_EQ(least.toleranceHz, 25000);
  EXPECT_TRUE(least.allow.Admits(QHostAddress::LocalHost));
}

TEST_F(ConfigTest, AFaultNamesTheFileTheKeyAndWhatIsWrong) {
  const std::string name = file_.string();
  const struct {
    const char* text;
    std::string fault;
  } cases[] = {
      {"[Remote]\nListen=4532\n", name + ": [Station] Port: missing: name the receiver's device"},
      {"[Station]\nPort=\n", name + ": [Station] Port: missing: name the receiver's device"},
      {"[Station]\nPort=ttyUSB0\n", name + ": [Station] Port: \"ttyUSB0\" is not a device path"},
      {"[Station]\nPort=/dev/ttyS0\n[Remote]\nListen=nonsense\n",
       name + ": [Remote] Listen: Remote control: \"nonsense\" is not an address and port to "
              "listen on"},
      {"[Station]\nPort=/dev/ttyS0\n[Remote]\nListen=1.2.3.4:70000\n",
       name + ": [Remote] Listen: Remote control: \"1.2.3.4:70000\" is not an address and port "
              "to listen on"},
      {"[Station]\nPort=/dev/ttyS0\n[Remote]\nTolerance=-1\n",
       name + ": [Remote] Tolerance: \"-1\" is not a number of Hz"},
      {"[Station]\nPort=/dev/ttyS0\n[Remote]\nTolerance=25 kHz\n",
       name + ": [Remote] Tolerance: \"25 kHz\" is not a number of Hz"},
      {"[Station]\nPort=/dev/ttyS0\n[Remote]\nAllow=192.168.1.0/24, my-laptop\n",
       name + ": [Remote] Allow: Remote control: \"my-laptop\" in Allow is not an address or "
              "network"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fault(c.text), c.fault) << c.text;
}

// Nothing is written first, so file_ is missing; the second check passes the folder itself, which
// exists but is no file.
TEST_F(ConfigTest, AFileThatCannotBeReadIsAFaultOfItsOwn) {
  EXPECT_EQ(MessageOf<station::EConfig>([&] { station::ReadConfig(file_); }),
            file_.string() + ": cannot be read: No such file or directory");
  EXPECT_EQ(MessageOf<station::EConfig>([&] { station::ReadConfig(folder_.Path()); }),
            folder_.Path().string() + ": cannot be read: not a file");
}

TEST_F(ConfigTest, AFileWithoutReadPermissionIsAFault) {
  Write("[Station]\nPort=/dev/ttyS0\n");
  std::filesystem::permissions(file_, std::filesystem::perms::none);
  // A superuser can open the file even with no permission bits set, and no fault would then arise,
  // so the test tries the open itself before expecting one.
  if (std::ifstream(file_)) GTEST_SKIP() << "running as a user whom no permission stops";
  EXPECT_EQ(MessageOf<station::EConfig>([&] { station::ReadConfig(file_); }),
            file_.string() + ": cannot be read: Permission denied");
}

}  // namespace
