// A bounded reachability probe: does a TCP connection to host:port open in time? Blocking on
// the calling thread, never longer than the time-out, name resolution included.
#pragma once
#include <string>

namespace engine::http {

// True when a connection to host on port opens within timeoutMs (resolving the name counts
// against the same time-out). An empty host, a port outside 1..65535 or a host holding
// anything but name characters is refused (false) with a diagnostic.
bool reachable(const std::string& host, int port, double timeoutMs);

}  // namespace engine::http
