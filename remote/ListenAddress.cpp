/*
 * Splits the Listen text into host and port and checks both before it returns an address. A port
 * alone, an empty host and "localhost" keep the IPv4 loopback address set at the start; other
 * hosts must parse as numeric addresses, since no name is looked up.
 */
#include "remote/ListenAddress.h"

#include <string>

#include "platform/Exception.h"
#include "platform/IntText.h"

namespace remote {
namespace {

std::optional<quint16> PortOf(std::string_view text) {
  const std::optional<int64_t> value = platform::ParseDecimal(text, 0, 65535);
  if (!value) return std::nullopt;
  return static_cast<quint16>(*value);
}

// The host part without the brackets an IPv6 address needs before a port.
std::string_view Unbracketed(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

}  // namespace

std::optional<TListenAddress> ParseListenAddress(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // The last colon is the one before the port, as an IPv6 host has its own: "[::1]:4532" gives
  // "[::1]" and "4532".
  const auto colon = text.rfind(':');
  const std::string_view hostText =
      colon == std::string_view::npos ? std::string_view() : Unbracketed(text.substr(0, colon));
  const auto port = PortOf(colon == std::string_view::npos ? text : text.substr(colon + 1));
  // The 0 only fills in for an unreadable port, which raises below; a port written as 0 is
  // accepted.
  TListenAddress address{QHostAddress(QHostAddress::LocalHost), port.value_or(0)};
  if (!hostText.empty() && hostText != "localhost") {
    address.host = QHostAddress(QString::fromUtf8(hostText.data(), hostText.size()));
  }
  if (!port || address.host.isNull()) {
    throw platform::Exception("Remote control: \"" + std::string(text) +
                              "\" is not an address and port to listen on");
  }
  return address;
}

}  // namespace remote
