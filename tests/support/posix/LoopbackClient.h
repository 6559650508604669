#pragma once

#include <cstdint>

// Opens a TCP connection to a port of the loopback interface, with Nagle's delay off so that
// each line goes out at once; answers the socket, or -1 when the connection cannot be made.
// receiveBuffer, when not 0, is the socket's receive buffer in bytes, set before connecting
// (a small one fills quickly for a client that never reads).
int ConnectToLoopback(std::uint16_t port, int receiveBuffer = 0);
