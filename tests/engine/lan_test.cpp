// LAN discovery and messaging between endpoints on loopback: beacons, framing, what is refused,
// and a bounded load. Every address here is 127.0.0.1; no broadcast is ever sent.
#include "engine/platform/lan.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <filesystem>
#include <thread>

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
    lan::settings() = lan::Settings();  // no limit set by an earlier case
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

// Whether the other end has closed a raw connection (waits up to ms for it, polling the loop).
bool closedByHost(int fd, double ms) {
  return lan::runUntil(
      [fd] {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        char c;
        return ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0;
      },
      ms);
}

// A host accepting on loopback, its beacons going to a port nobody scans.
void startHost(lan::Host& host) {
  lan::settings().beaconPort = zvtest::unusedPort();
  ASSERT_TRUE(host.start());
}

// How many lines hold piece.
int linesWith(const zvtest::LogCapture& log, const std::string& piece) {
  int n = 0;
  for (auto& l : log.lines) n += l.find(piece) != std::string::npos;
  return n;
}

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

// A write's buffer belongs to the write until its completion, and a completion that comes after
// the connection closed does nothing: sending and leaving in the same frame, either way round.
TEST_F(Lan, SendingAndLeavingInTheSameFrame) {
  lan::Host host;
  startHost(host);
  Collect joined("lanClientJoined"), dropped("lanClientDropped"), messages("lanMessage"), gone("lanDisconnected");
  for (int round = 0; round < 3; ++round) {
    size_t before = dropped.got.size();
    {
      lan::Client a, b;
      Collect connected("lanConnected");
      a.connect("127.0.0.1", host.port());
      b.connect("127.0.0.1", host.port());
      ASSERT_TRUE(lan::runUntil([&] { return connected.got.size() == 2; }, 5000));
      // The first write is under way at once, the others wait behind it.
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(a.send(Table::make({{"name", "a"}, {"i", i}})));
      a.disconnect();  // its completion is still to come
      ASSERT_TRUE(b.send(Table::make({{"name", "b"}})));
    }  // b goes with its write under way
    ASSERT_TRUE(lan::runUntil([&] { return dropped.got.size() == before + 2; }, 5000));
  }
  // What was handed to a write before leaving still arrived (what waited behind it is dropped).
  int firstOfA = 0, ofB = 0;
  for (auto& m : messages.got) {
    firstOfA += m->sub("message")->str("name") == "a" && m->sub("message")->num("i") == 0;
    ofB += m->sub("message")->str("name") == "b";
  }
  EXPECT_EQ(firstOfA, 3);
  EXPECT_EQ(ofB, 3);

  // The host's side: a message to each peer, then the host stops in the same frame.
  lan::Client c;
  Collect connected("lanConnected");
  c.connect("127.0.0.1", host.port());
  ASSERT_TRUE(lan::runUntil([&] { return connected.got.size() == 1 && host.peerCount() == 1; }, 5000));
  Value peer = joined.got.back()->get("client");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(host.send(peer, Table::make({{"name", "bye"}})));
  host.stop();
  ASSERT_TRUE(lan::runUntil([&] { return !gone.got.empty(); }, 5000));
  lan::runUntil([] { return false; }, 100);  // late completions find everything closed
}

// With no file descriptor left, accepting fails: the host says so once, tries again on a timer
// and keeps running frames, and takes the waiting peers once descriptors are back.
TEST_F(Lan, AcceptFailuresWaitAndAreSaidOnce) {
  lan::settings().acceptRetryMs = 20;
  lan::Host host;
  startHost(host);
  Collect joined("lanClientJoined");
  // A peer first, so that every path the loop takes has run once before no descriptor is left
  // (the sanitizers' first check of a path may need one).
  int first = rawConnect(host.port());
  ASSERT_TRUE(lan::runUntil([&] { return joined.got.size() == 1; }, 5000));
  rawSend(first, lan::frame(R"({"name":"warm"})"));
  lan::runUntil([] { return false; }, 100);
  joined.got.clear();
  std::vector<int> peers;
  for (int i = 0; i < 5; ++i) peers.push_back(rawConnect(host.port()));  // waiting to be accepted

  // Use up the descriptors: a low soft limit, then copies of one descriptor until none is left.
  // A thread (made first: making one may need a descriptor) gives them back after a while,
  // whatever the loop does meanwhile.
  std::vector<int> filler;
  std::atomic<bool> full{false}, released{false};
  std::thread freer([&] {
    while (!full) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int fd : filler) ::close(fd);
    released = true;
  });
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  size_t open = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
  rlimit low = old;
  low.rlim_cur = open + 16;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  for (int fd; (fd = ::dup(peers[0])) >= 0;) filler.push_back(fd);
  int err = errno;
  zvtest::LogCapture log;
  full = true;
  long framesBefore = frameCount();
  bool took = lan::runUntil([&] { return released && joined.got.size() == peers.size(); }, 10000);
  freer.join();
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(err, EMFILE);
  ASSERT_TRUE(took) << joined.got.size();
  EXPECT_EQ(linesWith(log, "accept failed"), 1) << log.lines.size() << " lines";
  EXPECT_EQ(linesWith(log, "accepting again after"), 1);
  EXPECT_GT(frameCount() - framesBefore, 5);  // frames went on while accepting waited
  for (int fd : peers) ::close(fd);
  ::close(first);
}

// A host keeps at most maxPeers peers: the rest are closed as they come, with one diagnostic,
// and a place that frees up is taken again.
TEST_F(Lan, PeersBeyondTheLimitAreRefused) {
  lan::settings().maxPeers = 3;
  lan::Host host;
  startHost(host);
  Collect joined("lanClientJoined"), dropped("lanClientDropped");
  zvtest::LogCapture log;
  std::vector<int> fds;
  for (int i = 0; i < 6; ++i) fds.push_back(rawConnect(host.port()));
  ASSERT_TRUE(lan::runUntil([&] { return joined.got.size() == 3; }, 5000));
  for (int i = 3; i < 6; ++i) EXPECT_TRUE(closedByHost(fds[i], 5000)) << i;
  EXPECT_EQ(host.peerCount(), 3u);
  EXPECT_EQ(linesWith(log, "the most it keeps"), 1);
  EXPECT_TRUE(dropped.got.empty());  // refused peers never joined

  ::close(fds[0]);
  ASSERT_TRUE(lan::runUntil([&] { return dropped.got.size() == 1; }, 5000));
  int again = rawConnect(host.port());
  ASSERT_TRUE(lan::runUntil([&] { return joined.got.size() == 4; }, 5000));
  EXPECT_EQ(host.peerCount(), 3u);
  for (int i = 1; i < 6; ++i) ::close(fds[i]);
  ::close(again);
}

// A message's buffer grows with the bytes that came, not with the size announced; the bytes held
// for unfinished messages over all peers are capped, the peers holding most going first.
TEST_F(Lan, UnfinishedMessagesHoldOnlyWhatCameAndAreCapped) {
  lan::settings().maxUnfinishedBytes = 100 * 1024;
  lan::Host host;
  startHost(host);
  Collect joined("lanClientJoined"), dropped("lanClientDropped"), messages("lanMessage");
  zvtest::LogCapture log;
  const std::string payload = R"({"name":"big","pad":")" + std::string(60 * 1024, 'x') + R"("})";
  const std::string framed = lan::frame(payload);
  std::vector<int> fds;
  for (int i = 0; i < 4; ++i) fds.push_back(rawConnect(host.port()));
  int good = rawConnect(host.port());
  ASSERT_TRUE(lan::runUntil([&] { return joined.got.size() == 5; }, 5000));

  // Four announce 60 KiB each and send a few bytes: announced, 240 KiB; come, a few.
  for (int fd : fds) rawSend(fd, framed.substr(0, 10));
  lan::runUntil([] { return false; }, 200);
  EXPECT_TRUE(dropped.got.empty());
  EXPECT_FALSE(log.has("unfinished"));

  // Two send half their message (30 KiB each), two nearly all of it (about 55 KiB each): over
  // the cap, so the peers holding the most go until the rest fits; the good peer stays.
  rawSend(fds[0], framed.substr(10, 30 * 1024));
  rawSend(fds[1], framed.substr(10, 30 * 1024));
  rawSend(fds[2], framed.substr(10, 55 * 1024));
  rawSend(fds[3], framed.substr(10, 55 * 1024));
  ASSERT_TRUE(lan::runUntil([&] { return dropped.got.size() >= 2; }, 5000));
  lan::runUntil([] { return false; }, 100);
  EXPECT_EQ(linesWith(log, "held for unfinished messages, over the limit"), 2);
  std::set<double> gone, most;
  for (auto& d : dropped.got) gone.insert(d->sub("client")->num("clientID"));
  for (int i : {2, 3}) most.insert(joined.got[i]->sub("client")->num("clientID"));
  EXPECT_EQ(gone, most);
  rawSend(good, lan::frame(R"({"name":"small"})"));
  ASSERT_TRUE(lan::runUntil([&] { return !messages.got.empty(); }, 5000));
  EXPECT_EQ(messages.got[0]->sub("message")->str("name"), "small");
  // The half-sent ones finish theirs and it arrives whole.
  rawSend(fds[0], framed.substr(10 + 30 * 1024));
  ASSERT_TRUE(lan::runUntil([&] { return messages.got.size() == 2; }, 5000));
  EXPECT_EQ(messages.got[1]->sub("message")->str("pad").size(), 60u * 1024);
  for (int fd : fds) ::close(fd);
  ::close(good);
}

// A peer that does not read cannot make its host hold more than maxQueuedBytes for it.
TEST_F(Lan, APeerThatDoesNotReadIsDropped) {
  lan::settings().maxQueuedBytes = 256 * 1024;
  lan::Host host;
  startHost(host);
  Collect joined("lanClientJoined"), dropped("lanClientDropped");
  zvtest::LogCapture log;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);  // before connecting: a small window
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(host.port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_TRUE(lan::runUntil([&] { return joined.got.size() == 1; }, 5000));
  Value peer = joined.got[0]->get("client");
  auto chunk = Table::make({{"name", "flood"}, {"pad", std::string(60 * 1024, 'y')}});
  int sent = 0;
  while (sent < 2000 && host.send(peer, chunk)) {  // bounded: at most 120 MB were it not capped
    ++sent;
    runFrame();
  }
  EXPECT_LT(sent, 2000);
  ASSERT_TRUE(lan::runUntil([&] { return dropped.got.size() == 1; }, 5000));
  EXPECT_EQ(dropped.got[0]->str("message"), "too much waiting to be sent");
  EXPECT_EQ(linesWith(log, "which is not reading"), 1);
  EXPECT_FALSE(host.send(peer, chunk));
  ::close(fd);
}

// A frame begun must arrive whole within the frame time-out; a peer idle between frames stays.
TEST_F(Lan, PeersThatStallMidFrameAreDropped) {
  lan::settings().frameTimeoutMs = 150;
  lan::Host host;
  startHost(host);
  Collect joined("lanClientJoined"), dropped("lanClientDropped"), messages("lanMessage");
  zvtest::LogCapture log;
  int halfBody = rawConnect(host.port()), halfHeader = rawConnect(host.port()), idle = rawConnect(host.port());
  ASSERT_TRUE(lan::runUntil([&] { return joined.got.size() == 3; }, 5000));
  std::string f = lan::frame(R"({"name":"never finished","pad":")" + std::string(1000, 'z') + R"("})");
  rawSend(halfBody, f.substr(0, 500));
  rawSend(halfHeader, f.substr(0, 2));
  rawSend(idle, lan::frame(R"({"name":"then quiet"})"));
  ASSERT_TRUE(lan::runUntil([&] { return dropped.got.size() == 2; }, 5000));
  EXPECT_EQ(dropped.got[0]->str("message"), "frame timed out");
  EXPECT_EQ(linesWith(log, "has not arrived whole"), 2);
  lan::runUntil([] { return false; }, 400);
  EXPECT_EQ(host.peerCount(), 1u);  // the idle one
  ASSERT_EQ(messages.got.size(), 1u);
  EXPECT_EQ(messages.got[0]->sub("message")->str("name"), "then quiet");
  EXPECT_TRUE(closedByHost(halfBody, 1000));
  for (int fd : {halfBody, halfHeader, idle}) ::close(fd);
}

// Whole messages are decoded within the network stage's budget, the rest in later frames; each
// round takes the shortest first, so one peer's small message passes another's burst of large
// ones, and every peer's messages keep their order.
TEST_F(Lan, DecodingKeepsToTheFrameBudget) {
  lan::settings().frameBudgetMs = 0;  // the least: one message a frame
  lan::Host host;
  startHost(host);
  Collect joined("lanClientJoined"), messages("lanMessage");
  std::vector<long long> frames;
  Value when(fn([&](const Args&) { frames.push_back(frameCount()); }));
  runtime().add("lanMessage", when);
  int burst = rawConnect(host.port()), small = rawConnect(host.port());
  ASSERT_TRUE(lan::runUntil([&] { return joined.got.size() == 2; }, 5000));
  std::string all;
  for (int i = 1; i <= 6; ++i)
    all += lan::frame(R"({"name":"large","i":)" + std::to_string(i) + R"(,"pad":")" + std::string(20 * 1024, 'w') + R"("})");
  rawSend(burst, all);
  rawSend(small, lan::frame(R"({"name":"small"})"));
  ASSERT_TRUE(lan::runUntil([&] { return messages.got.size() == 7; }, 5000));
  runtime().remove("lanMessage", when);
  std::set<long long> distinct(frames.begin(), frames.end());
  EXPECT_EQ(distinct.size(), frames.size());  // one a frame
  int large = 0;
  size_t smallAt = 0;
  for (size_t i = 0; i < messages.got.size(); ++i) {
    TableRef m = messages.got[i]->sub("message");
    if (m->str("name") == "small") smallAt = i;
    else EXPECT_EQ(m->num("i"), ++large);
  }
  EXPECT_LT(smallAt, 3u) << "behind the burst";
  ::close(burst);
  ::close(small);
}
