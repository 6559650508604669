/*
 * Turns the Allow text into a list of subnets and tests client addresses against it. Parse cuts
 * the text at commas, and each trimmed piece becomes an address with a prefix length, so one
 * subnet test in Admits covers single addresses and networks alike. The first bad entry raises, so
 * no partly read list is returned.
 */
#include "remote/AllowList.h"

#include <QString>
#include <string>

#include "platform/Exception.h"

namespace remote {
namespace {

// An IPv4-mapped IPv6 address as its IPv4 address; any other address as it is.
QHostAddress Unmapped(const QHostAddress& address) {
  bool isIpv4 = false;
  const quint32 ipv4 = address.toIPv4Address(&isIpv4);
  return isIpv4 ? QHostAddress(ipv4) : address;
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::pair<QHostAddress, int> NetworkOf(std::string_view entry) {
  const QString text = QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
  if (!text.contains('/')) {
    const QHostAddress address(text);
    if (!address.isNull()) {
      // A single address is a network of one: all 32 or 128 bits must match.
      return {address, address.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128};
    }
  } else {
    auto network = QHostAddress::parseSubnet(text);
    if (!network.first.isNull()) return network;
  }
  throw platform::Exception("Remote control: \"" + std::string(entry) +
                            "\" in Allow is not an address or network");
}

}  // namespace

TAllowList TAllowList::Parse(std::string_view text) {
  TAllowList list;
  while (!Trimmed(text).empty()) {
    const auto comma = text.find(',');
    list.networks_.push_back(NetworkOf(Trimmed(text.substr(0, comma))));
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
  }
  return list;
}

bool TAllowList::Admits(const QHostAddress& client) const {
  const QHostAddress address = Unmapped(client);
  if (networks_.empty()) return address.isLoopback();
  for (const auto& network : networks_) {
    if (address.isInSubnet(network)) return true;
  }
  return false;
}

}  // namespace remote
