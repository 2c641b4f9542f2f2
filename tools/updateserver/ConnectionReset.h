#pragma once
// cpp-httplib hides the socket of a request; a reset fault finds it by its loopback ports.
namespace zorvan::tools::detail {

// Resets the server side of the connection (local port, peer port) with RST, after letting
// already written bytes leave. False when no such socket exists.
bool ResetConnection(int localPort, int remotePort);

}  // namespace zorvan::tools::detail
