// LAN discovery and messaging between endpoints on loopback: beacons, framing, what is refused,
// and a bounded load. Every address here is 127.0.0.1; no broadcast is ever sent.
#include "engine/platform/lan.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/core/events.h"
#include "engine/core/json.h"
#include "engine/core/loop.h"
#include "support/collect.h"
#include "support/log_capture.h"
#include "support/loopback.h"

using namespace engine;

namespace {

using zvtest::Collect;

// Loopback only: hosts accept on 127.0.0.1 and beacon to 127.0.0.1.
class Lan : public ::testing::Test {
 protected:
  void SetUp() override {
    initLoop({.fps = 30, .virtualClock = true});
    zvtest::loopbackLan(0);  // the scanning client picks the beacon port, the host is told it
    lan::settings().maxMessageBytes = 64 * 1024;
  }

  // A client scanning and a host announcing to it, connected; returns the host's peer handle.
  Value connectPair(lan::Host& host, lan::Client& client) {
    Collect found("lanServerFound"), joined("lanClientJoined"), connected("lanConnected");
    client.start();
    EXPECT_TRUE(client.scan());
    lan::settings().beaconPort = client.scanPort();
    host.setBroadcast("1 Player");
    EXPECT_TRUE(host.start());
    EXPECT_TRUE(lan::runUntil([&] { return !found.got.empty(); }, 5000));
    if (found.got.empty()) return Value();
    EXPECT_EQ(found.got[0]->str("serverIP"), "127.0.0.1");
    EXPECT_EQ(found.got[0]->num("serverPort"), host.port());
    EXPECT_EQ(found.got[0]->str("customBroadcast"), "1 Player");
    client.connect(found.got[0]->str("serverIP"), static_cast<int>(found.got[0]->num("serverPort")));
    EXPECT_TRUE(lan::runUntil([&] { return !joined.got.empty() && !connected.got.empty(); }, 5000));
    return joined.got.empty() ? Value() : joined.got[0]->get("client");
  }
};

// A raw TCP connection to the host, for sending bytes no endpoint would.
int rawConnect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return fd;
}

void rawSend(int fd, const std::string& bytes) { ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), 0), (ssize_t)bytes.size()); }

}  // namespace

TEST_F(Lan, HostAndClientFindEachOtherAndExchangeEqualTables) {
  lan::Host host;
  lan::Client client;
  Value peer = connectPair(host, client);
  ASSERT_TRUE(peer.isTable());
  EXPECT_TRUE(peer.get("clientID").isNumber());

  Collect messages("lanMessage");
  auto sent = Table::make({{"name", "hello"}, {"n", 3.5}, {"list", Table::list({1, "two", true})}});
  ASSERT_TRUE(client.send(sent));
  ASSERT_TRUE(lan::runUntil([&] { return messages.got.size() == 1; }, 5000));
  TableRef atHost = messages.got[0];
  EXPECT_EQ(atHost->get("clientID"), peer.get("clientID"));
  EXPECT_EQ(atHost->get("client"), peer);
  EXPECT_EQ(json::encode(atHost->get("message")), json::encode(Value(sent)));

  // The handle's own send, called as handle:send(t).
  peer.get("send").call({peer, Value(Table::make({{"name", "back"}}))});
  ASSERT_TRUE(lan::runUntil([&] { return messages.got.size() == 2; }, 5000));
  EXPECT_TRUE(messages.got[1]->get("client").isNil());  // arrived at the client
  EXPECT_EQ(messages.got[1]->sub("message")->str("name"), "back");
}

TEST_F(Lan, GarbageFramesAreDroppedAndTheConnectionCarriesOn) {
  lan::Host host;
  lan::settings().beaconPort = zvtest::unusedPort();
  ASSERT_TRUE(host.start());
  Collect messages("lanMessage"), dropped("lanClientDropped");
  zvtest::LogCapture log;
  int fd = rawConnect(host.port());
  rawSend(fd, lan::frame("not json at all"));
  rawSend(fd, lan::frame("[1, 2, 3]"));
  rawSend(fd, lan::frame("42"));
  rawSend(fd, lan::frame(""));
  rawSend(fd, lan::frame(R"({"name": "good", "f": null})"));
  ASSERT_TRUE(lan::runUntil([&] { return !messages.got.empty(); }, 5000));
  EXPECT_EQ(messages.got.size(), 1u);
  EXPECT_EQ(messages.got[0]->sub("message")->str("name"), "good");
  EXPECT_TRUE(dropped.got.empty());
  EXPECT_TRUE(log.has("not a JSON object"));

  // A length over the limit cannot be skipped safely: the peer is dropped.
  std::string huge = lan::frame(std::string(200, 'x')).substr(0, 4);
  huge[0] = 0x7f;
  rawSend(fd, huge);
  ASSERT_TRUE(lan::runUntil([&] { return !dropped.got.empty(); }, 5000));
  EXPECT_TRUE(log.has("over the limit"));
  EXPECT_EQ(host.peerCount(), 0u);
  ::close(fd);
}

TEST_F(Lan, WhatCannotTravelIsNotSent) {
  lan::Host host;
  lan::Client client;
  Value peer = connectPair(host, client);
  ASSERT_TRUE(peer.isTable());
  zvtest::LogCapture log;
  auto cyclic = Table::make({{"name", "loop"}});
  cyclic->set("self", Value(cyclic));
  EXPECT_FALSE(client.send(cyclic));
  EXPECT_FALSE(client.send(Table::make({{"blob", std::string(70 * 1024, 'x')}})));
  EXPECT_TRUE(log.has("cannot be sent"));
  EXPECT_TRUE(log.has("over the limit"));
  cyclic->set("self", Value());

  // Functions travel as null: the rest of the table arrives.
  Collect messages("lanMessage");
  ASSERT_TRUE(client.send(Table::make({{"name", "withFn"}, {"fn", Value(fn([] {}))}})));
  ASSERT_TRUE(lan::runUntil([&] { return !messages.got.empty(); }, 5000));
  EXPECT_EQ(messages.got[0]->sub("message")->str("name"), "withFn");
  EXPECT_TRUE(messages.got[0]->sub("message")->get("fn").isNil());

  lan::Client lonely;
  EXPECT_FALSE(lonely.send(Table::make({{"name", "x"}})));
}

TEST_F(Lan, AThousandMessagesEachWayArriveInOrder) {
  lan::Host host;
  lan::Client client;
  Value peer = connectPair(host, client);
  ASSERT_TRUE(peer.isTable());
  Collect messages("lanMessage");
  for (int i = 1; i <= 1000; ++i) {
    ASSERT_TRUE(client.send(Table::make({{"name", "up"}, {"i", i}})));
    ASSERT_TRUE(host.send(peer, Table::make({{"name", "down"}, {"i", i}})));
  }
  ASSERT_TRUE(lan::runUntil([&] { return messages.got.size() == 2000; }, 20000)) << messages.got.size();
  int up = 0, down = 0;
  for (auto& m : messages.got) {
    TableRef body = m->sub("message");
    int& n = body->str("name") == "up" ? up : down;
    EXPECT_EQ(body->num("i"), ++n);
  }
  EXPECT_EQ(up, 1000);
  EXPECT_EQ(down, 1000);
}

TEST_F(Lan, ADroppedClientIsReportedOnBothSides) {
  lan::Host host;
  lan::Client client;
  Value peer = connectPair(host, client);
  ASSERT_TRUE(peer.isTable());
  Collect dropped("lanClientDropped");
  client.disconnect();
  ASSERT_TRUE(lan::runUntil([&] { return !dropped.got.empty(); }, 5000));
  EXPECT_EQ(dropped.got[0]->get("client"), peer);
  EXPECT_FALSE(host.send(peer, Table::make({{"name", "late"}})));

  // And the other way round: the host going away disconnects its clients.
  lan::Client second;
  Collect connected("lanConnected"), gone("lanDisconnected");
  second.connect("127.0.0.1", host.port());
  ASSERT_TRUE(lan::runUntil([&] { return !connected.got.empty(); }, 5000));
  host.stop();
  ASSERT_TRUE(lan::runUntil([&] { return !gone.got.empty(); }, 5000));
  EXPECT_EQ(gone.got[0]->str("serverIP"), "127.0.0.1");
}

TEST_F(Lan, ConnectionFailuresAndBadAddressesAreEvents) {
  Collect failed("lanConnectionFailed");
  lan::Client client;
  client.connect("127.0.0.1", zvtest::unusedPort());
  client.connect("not an address", 80);
  ASSERT_TRUE(lan::runUntil([&] { return failed.got.size() == 2; }, 5000));
  EXPECT_EQ(failed.got[0]->str("serverIP"), "not an address");  // refused at once
  EXPECT_EQ(failed.got[1]->str("serverIP"), "127.0.0.1");
}

TEST_F(Lan, LocalAddressComesFromALookupConnection) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  lan::settings().lookupHost = "127.0.0.1";
  lan::settings().lookupPort = ntohs(a.sin_port);

  // The address and port getLocalAddress hands over, once it has.
  auto lookup = [] {
    std::pair<std::string, int> got{"unset", -1};
    lan::getLocalAddress([&got](const std::string& ad, int p) { got = {ad, p}; });
    EXPECT_TRUE(lan::runUntil([&] { return got.second != -1; }, 5000));
    return got;
  };
  auto [address, port] = lookup();
  EXPECT_EQ(address, "127.0.0.1");
  EXPECT_GT(port, 0);
  ::close(fd);

  zvtest::LogCapture log;
  lan::settings().lookupPort = zvtest::unusedPort();
  EXPECT_EQ(lookup(), (std::pair<std::string, int>{"", 0}));
  EXPECT_TRUE(log.has("no local address"));
}
