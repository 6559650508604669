// The Listen setting: where remote control listens, or that it is off.
#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "remote/ListenAddress.h"
#include "tests/support/ExceptionMessage.h"

namespace {

using remote::ParseListenAddress;

// A text without a host, "4532" or ":4532", gets 127.0.0.1. The brackets of "[::1]:4532" are not
// part of the host, and both ends of the port range, 0 and 65535, are accepted.
TEST(ListenAddress, HostAndPortOrAPortAloneOnTheLoopbackInterface) {
  const struct {
    const char* text;
    const char* host;
    quint16 port;
  } cases[] = {
      {"127.0.0.1:4532", "127.0.0.1", 4532}, {"4532", "127.0.0.1", 4532},
      {":4532", "127.0.0.1", 4532},          {"localhost:4533", "127.0.0.1", 4533},
      {"0.0.0.0:4532", "0.0.0.0", 4532},     {"192.168.1.5:1", "192.168.1.5", 1},
      {"[::1]:4532", "::1", 4532},           {"127.0.0.1:65535", "127.0.0.1", 65535},
      {"127.0.0.1:0", "127.0.0.1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto address = ParseListenAddress(c.text);
    // Stops the test here on an empty result, since the lines below dereference it.
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->host, QHostAddress(c.host));
    EXPECT_EQ(address->port, c.port);
  }
}

TEST(ListenAddress, EmptyMeansOff) {
  EXPECT_EQ(ParseListenAddress(""), std::nullopt);
}

// A host without a port is refused, and so is 65536, one past the largest quint16. The message
// quotes the text unchanged, including the blank in "4532 ".
TEST(ListenAddress, AnythingElseIsRefusedByName) {
  for (const char* text : {"abc", "127.0.0.1", "127.0.0.1:", "127.0.0.1:65536", "host:4532",
                           "4532 ", " 4532", "-1", "127.0.0.1:45x", "[::1]", "1.2.3.4.5:4532"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(
        MessageOf<platform::Exception>([&] { ParseListenAddress(text); }),
        std::string("Remote control: \"") + text + "\" is not an address and port to listen on");
  }
}

}  // namespace
