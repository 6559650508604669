#pragma once

#include <QHostAddress>
#include <optional>
#include <string_view>

namespace remote {

// The port clients of the rigctld protocol expect by convention.
inline constexpr quint16 kConventionalPort = 4532;

struct TListenAddress {
  QHostAddress host;
  quint16 port = 0;

  friend bool operator==(const TListenAddress&, const TListenAddress&) = default;
};

// Reads the Listen setting: "host:port" with a numeric host or "localhost" ("[host]:port"
// for an IPv6 address), or a port alone, which means the loopback interface. Empty text
// means remote control is off (empty result). Raises platform::Exception for anything else,
// naming the text.
std::optional<TListenAddress> ParseListenAddress(std::string_view text);

}  // namespace remote
