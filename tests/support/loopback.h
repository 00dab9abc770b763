// Loopback helpers for tests that talk to real servers on this machine.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/platform/lan.h"

namespace zvtest {

// A port with no listener: bound once to learn a free number, then released.
inline int unusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// The LAN layer on loopback only: hosts accept on 127.0.0.1 and send their beacons there, to
// beaconPort, every 50 ms.
inline void loopbackLan(int beaconPort) {
  auto& s = engine::lan::settings();
  s.beaconAddress = "127.0.0.1";
  s.bindAddress = "127.0.0.1";
  s.beaconPort = beaconPort;
  s.beaconIntervalMs = 50;
}

}  // namespace zvtest
