// LAN discovery and messaging: hosts announce themselves with UDP beacons, clients scan for
// them and connect over TCP, and both sides exchange tables as length-prefixed JSON. All I/O
// is asynchronous and polled from the loop's network stage, so nothing here ever blocks a frame.
//
//   lan::Host host;  host.setBroadcast("1 Player");  host.start();
//   lan::Client c;   c.start();  c.scan();            // "lanServerFound" events follow
//   c.connect("127.0.0.1", port);  c.send(Table::make({{"name", "hello"}}));
//
// Events go to the runtime dispatcher:
//   lanServerFound       serverIP, serverPort, serverName, customBroadcast
//   lanConnected         serverIP, serverPort, customBroadcast
//   lanDisconnected      serverIP, message (the reason)
//   lanConnectionFailed  serverIP, message
//   lanMessage           message (the table the other side sent); on a host also clientID, client
//   lanFileReceived      filename (no file transfer is offered; listeners may register for it)
//   lanClientJoined      client (the peer handle)
//   lanClientDropped     client, message
//
// A peer handle is a table {clientID = n, address = "ip:port", send = function(self, t)}.
// Messages over the size limit, frames that are not JSON, and JSON that is not an object are
// dropped with a diagnostic; an over-long frame also ends the connection (the stream cannot be
// resynchronised). Settings below bound what a peer can make a host hold (peers, bytes of
// unfinished messages, bytes waiting to be sent, a frame's time) and the network's time per frame. A table holding a cycle is not sent; functions and display objects travel as
// null (the JSON writer's rule).
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/value.h"

namespace engine::lan {

// Settings, read once from the environment (ZV_LAN_BEACON_ADDRESS, ZV_LAN_BEACON_PORT,
// ZV_LAN_BIND_ADDRESS, ZV_LAN_LOOKUP_HOST, ZV_LAN_LOOKUP_PORT, and ZV_LAN_ followed by the
// upper-case name of each limit below: ZV_LAN_MAX_PEERS, ZV_LAN_FRAME_TIMEOUT_MS, ...) over
// these defaults; tests and tools set them in code before starting anything.
struct Settings {
  std::string beaconAddress = "255.255.255.255";  // where hosts send their beacons
  int beaconPort = 41234;                          // where clients listen for them
  std::string bindAddress = "0.0.0.0";             // where hosts accept and clients scan
  int hostPort = 0;                                // a host's TCP port; 0: one the system picks
  double beaconIntervalMs = 500;
  std::string lookupHost = "www.example.com";      // getLocalAddress connects here
  int lookupPort = 80;
  double connectTimeoutMs = 3000;
  size_t maxMessageBytes = 1 << 20;
  // What a peer can make a host hold or do. Beyond maxPeers a connection is closed as soon as
  // it is accepted. When the bytes held for messages still arriving, over all of a host's peers,
  // pass maxUnfinishedBytes, the peers holding the most are dropped. A connection with more than
  // maxQueuedBytes waiting to be sent (never less than one message of maxMessageBytes) is closed:
  // its peer is not reading. A frame begun must arrive whole within frameTimeoutMs, or a host
  // drops its peer. Each diagnostic is said once per peer, and once per run of failed accepts.
  size_t maxPeers = 32;
  size_t maxUnfinishedBytes = 16 << 20;
  size_t maxQueuedBytes = 4 << 20;
  double frameTimeoutMs = 10000;
  double acceptRetryMs = 100;  // after the system refuses a connection (no file descriptors left)
  // The network stage's time in a frame: completions, then decoding whole messages (shortest
  // first, one of each connection per round); what is left waits for the next frame. At least one
  // message is decoded per frame, and one that has waited 200 ms goes out whatever the budget.
  double frameBudgetMs = 8;
};
Settings& settings();

class Host {
 public:
  Host();
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  void setBroadcast(const std::string& text);
  void setName(const std::string& name);
  // Starts accepting and announcing; false with a diagnostic when the port cannot be had.
  bool start();
  void stop();
  bool running() const;
  int port() const;  // the TCP port accepted on (0 before start)
  // Sends to one peer by its handle; false when the peer is gone or the table cannot be sent.
  bool send(const Value& peerHandle, const TableRef& message);
  size_t peerCount() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

class Client {
 public:
  Client();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  void start();
  // Listens for beacons on the beacon port; false with a diagnostic when it cannot bind.
  bool scan();
  void stopScanning();
  int scanPort() const;  // the UDP port scanned on (0 when not scanning)
  void connect(const std::string& address, int port);
  bool connected() const;
  bool send(const TableRef& message);
  void disconnect();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// Opens a TCP connection to the lookup host, reads the local end's address and port, closes it
// and calls done(address, port); on failure done("", 0) after a diagnostic. Asynchronous.
void getLocalAddress(std::function<void(const std::string& address, int port)> done);

// Runs the loop (frames on the virtual clock, or real frames) until pred holds or maxRealMs of
// real time have passed; the network is polled in between. For tests and tools.
bool runUntil(const std::function<bool()>& pred, double maxRealMs);

// Framing, for tests and fuzzing: a frame is a 4-byte big-endian length and that many bytes.
std::string frame(const std::string& payload);

}  // namespace engine::lan
