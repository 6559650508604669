// The Allow setting: which clients remote control serves.
#include "remote/AllowList.h"

#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "tests/support/ExceptionMessage.h"

namespace {

using remote::TAllowList;

TEST(AllowList, AdmitsListedAddressesAndNetworksAndLoopbackAloneWhenNothingIsListed) {
  const struct {
    const char* allow;
    const char* client;
    bool admitted;
  } cases[] = {
      {"", "127.0.0.1", true},
      {"", "127.5.6.7", true},
      {"", "::1", true},
      {"", "::ffff:127.0.0.1", true},  // an IPv4 client of a dual-stack listener
      {"", "192.168.1.5", false},
      {"  ", "192.168.1.5", false},
      {"127.0.0.1, 192.168.1.0/24", "192.168.1.200", true},
      {"127.0.0.1, 192.168.1.0/24", "::ffff:192.168.1.200", true},
      {"127.0.0.1, 192.168.1.0/24", "192.168.2.1", false},
      {"127.0.0.1, 192.168.1.0/24", "127.0.0.2", false},  // a list replaces loopback alone
      {"192.168.1.5", "192.168.1.5", true},
      {"192.168.1.5", "192.168.1.6", false},
      {"10.0.0.0/8,fd00::/8", "fd12::1", true},
      {"10.0.0.0/8,fd00::/8", "fe80::1", false},
      {"::1", "::1", true},
      {"::1", "127.0.0.1", false},
      {"0.0.0.0/0", "203.0.113.9", true},
      {"192.168.1.0/24,", "192.168.1.1", true},  // a trailing comma ends the list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.allow) + " / " + c.client);
    EXPECT_EQ(TAllowList::Parse(c.allow).Admits(QHostAddress(c.client)), c.admitted);
  }
  // A list built without parsing must behave like one parsed from empty text: loopback only, not
  // everyone.
  EXPECT_TRUE(TAllowList().Admits(QHostAddress::LocalHost));
  EXPECT_FALSE(TAllowList().Admits(QHostAddress("192.168.1.5")));
}

TEST(AllowList, AnEntryThatIsNeitherAddressNorNetworkIsNamed) {
  // The prefixes 33 and 129 are one past the 32 and 128 bits of the two address kinds. A space
  // does not separate entries, and an empty entry between commas is an error, unlike a trailing
  // comma.
  for (const char* entry : {"192.168.1.300", "localhost", "192.168.1.0/33", "fd00::/129",
                            "192.168.1.0/", "10.0.0.1 10.0.0.2", ""}) {
    SCOPED_TRACE(entry);
    // Valid neighbours on both sides show that one bad entry fails the whole list, and that the
    // message quotes it alone, without the space before it.
    const std::string allow = std::string("127.0.0.1, ") + entry + ", ::1";
    EXPECT_EQ(
        MessageOf<platform::Exception>([&] { TAllowList::Parse(allow); }),
        std::string("Remote control: \"") + entry + "\" in Allow is not an address or network");
  }
}

}  // namespace
