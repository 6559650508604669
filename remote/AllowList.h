#pragma once

#include <QHostAddress>
#include <string_view>
#include <utility>
#include <vector>

namespace remote {

// The clients that remote control serves: listed addresses and networks, IPv4 or IPv6, or
// loopback clients alone when nothing is listed. An IPv4 client that reaches a dual-stack
// listener as an IPv4-mapped IPv6 address counts as its IPv4 address.
class TAllowList {
 public:
  // Loopback clients alone.
  TAllowList() = default;

  // Reads the Allow setting: entries separated by commas (blanks around them ignored), each an
  // address ("192.168.1.5", "::1") or a network in CIDR form ("192.168.1.0/24", "fd00::/8").
  // Empty text means loopback alone. Raises platform::Exception naming the first entry that
  // is neither.
  static TAllowList Parse(std::string_view text);

  bool Admits(const QHostAddress& client) const;

 private:
  std::vector<std::pair<QHostAddress, int>> networks_;
};

}  // namespace remote
