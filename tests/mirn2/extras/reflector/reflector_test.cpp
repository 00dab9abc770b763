// The event reflector on loopback: the host module against a bare client, the receiver module
// against a bare host, and both modules in two processes. Addresses are 127.0.0.1 only.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "engine/core/events.h"
#include "engine/core/json.h"
#include "engine/platform/lan.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/functions.h"
#include "mirn2/extras/reflector/receiver.h"
#include "mirn2/extras/reflector/sender.h"
#include "support/collect.h"
#include "support/log_capture.h"
#include "support/loopback.h"

extern char** environ;

using namespace engine;

namespace {

struct Collect : zvtest::Collect {
  using zvtest::Collect::Collect;
  // Messages (lanMessage) that arrived on a client (no `client` field) with this name.
  std::vector<TableRef> clientMessages(const std::string& msgName) const {
    std::vector<TableRef> out;
    for (auto& e : got)
      if (e->get("client").isNil() && e->sub("message") && e->sub("message")->str("name") == msgName)
        out.push_back(e->sub("message"));
    return out;
  }
};

class Reflector : public ::testing::Test {
 protected:
  void SetUp() override {
    initLoop({.fps = 30, .virtualClock = true});
    zvtest::loopbackLan(zvtest::unusedPort());
  }
  // The host module lives for the whole run: each case starts it afresh, so that no peer of an
  // earlier case (nor the beacon port it was started with) reaches the next.
  void TearDown() override { mirn::reflector::sender::stop(); }
  static TableRef request(std::initializer_list<Value> names) {
    return Table::make({{"name", "reflect_request"}, {"events", Table::list(names)}});
  }
  // A bare client connected to the host module.
  void join(lan::Client& c) {
    Collect connected("lanConnected");
    c.connect("127.0.0.1", mirn::reflector::sender::port());
    ASSERT_TRUE(lan::runUntil([&] { return !connected.got.empty(); }, 5000));
  }
  void settle(double ms = 100) { lan::runUntil([] { return false; }, ms); }
};

}  // namespace

TEST_F(Reflector, HostReflectsRequestedNamesToItsReceiver) {
  require("mirn2/extras/reflector/sender");
  zvtest::LogCapture log;
  Collect clientConnected("onClientConnected"), easy("onEasyInput"), reflected("reflectedEvents"),
      dropped("onClientDropped"), messages("lanMessage");
  mirn::reflector::sender::init();
  EXPECT_TRUE(log.has("HOSTING"));
  lan::Client receiver;
  join(receiver);
  ASSERT_TRUE(lan::runUntil([&] { return !clientConnected.got.empty(); }, 5000));

  ASSERT_TRUE(receiver.send(request({"onOneTouch", "easyInputs.oneTouch"})));
  ASSERT_TRUE(lan::runUntil([&] { return reflected.got.size() == 1; }, 5000));
  EXPECT_EQ(reflected.got[0]->str("events"), "onOneTouch");
  ASSERT_EQ(easy.got.size(), 1u);
  EXPECT_EQ(easy.got[0]->str("type"), "easyInputs.oneTouch");
  EXPECT_TRUE(log.has("Create reflector listener for event: \tonOneTouch"));
  EXPECT_EQ(runtime().count("onOneTouch"), 1u);

  // The same request again: no second listener, but the list is posted again.
  ASSERT_TRUE(receiver.send(request({"onOneTouch"})));
  ASSERT_TRUE(lan::runUntil([&] { return reflected.got.size() == 2; }, 5000));
  EXPECT_EQ(runtime().count("onOneTouch"), 1u);
  EXPECT_EQ(reflected.got[1]->str("events"), "onOneTouch");
  // Only easyInput names: reflectedEvents without a list.
  ASSERT_TRUE(receiver.send(request({"easyInputs.twoTouch"})));
  ASSERT_TRUE(lan::runUntil([&] { return reflected.got.size() == 3; }, 5000));
  EXPECT_TRUE(reflected.got[2]->get("events").isNil());

  // A local event goes across with its name and time.
  mirn::post("onOneTouch", Table::make({{"phase", "began"}, {"x", 12}}));
  ASSERT_TRUE(lan::runUntil([&] { return !messages.clientMessages("reflect_event").empty(); }, 5000));
  TableRef ev = messages.clientMessages("reflect_event")[0]->sub("event");
  ASSERT_NE(ev, nullptr);
  EXPECT_EQ(ev->str("name"), "onOneTouch");
  EXPECT_EQ(ev->num("x"), 12);
  EXPECT_TRUE(ev->get("time").isNumber());

  // The receiver drops: the reflections go and local events stay local.
  receiver.disconnect();
  ASSERT_TRUE(lan::runUntil([&] { return !dropped.got.empty() && reflected.got.size() == 4; }, 5000));
  EXPECT_TRUE(reflected.got[3]->get("events").isNil());
  EXPECT_EQ(runtime().count("onOneTouch"), 0u);
  EXPECT_TRUE(mirn::reflector::sender::reflectedNames().empty());
}

TEST_F(Reflector, AnOlderReceiverDroppingLeavesTheCurrentOneReflected) {
  require("mirn2/extras/reflector/sender");
  Collect dropped("onClientDropped"), reflected("reflectedEvents"), messages("lanMessage");
  mirn::reflector::sender::init();
  lan::Client first, second;
  join(first);
  join(second);  // the one that joined last is the current receiver
  ASSERT_TRUE(second.send(request({"onTap"})));
  ASSERT_TRUE(lan::runUntil([&] { return reflected.got.size() == 1; }, 5000));

  first.disconnect();
  ASSERT_TRUE(lan::runUntil([&] { return !dropped.got.empty(); }, 5000));
  settle();
  EXPECT_EQ(reflected.got.size(), 1u);  // no reset
  EXPECT_EQ(runtime().count("onTap"), 1u);
  mirn::post("onTap", Table::make({{"n", 1}}));
  ASSERT_TRUE(lan::runUntil([&] { return !messages.clientMessages("reflect_event").empty(); }, 5000));
}

TEST_F(Reflector, EventsWithNoReceiverStayLocal) {
  require("mirn2/extras/reflector/sender");
  Collect reflected("reflectedEvents"), messages("lanMessage");
  mirn::reflector::sender::init();
  {
    lan::Client receiver;
    join(receiver);
    ASSERT_TRUE(receiver.send(request({"onSwipe"})));
    ASSERT_TRUE(lan::runUntil([&] { return reflected.got.size() == 1; }, 5000));
  }  // gone
  ASSERT_TRUE(lan::runUntil([&] { return reflected.got.size() == 2; }, 5000));
  lan::Client later;
  join(later);
  mirn::post("onSwipe");
  settle();
  EXPECT_TRUE(messages.clientMessages("reflect_event").empty());
}

// A receiver that asks and is gone in the same frame: its request still counts, then its drop
// takes the reflections away again.
TEST_F(Reflector, AReceiverThatAsksAndLeavesInOneFrame) {
  require("mirn2/extras/reflector/sender");
  Collect reflected("reflectedEvents"), dropped("onClientDropped");
  mirn::reflector::sender::init();
  for (int round = 0; round < 3; ++round) {
    size_t before = reflected.got.size();
    {
      lan::Client receiver;
      join(receiver);
      ASSERT_TRUE(receiver.send(request({"onTap"})));
    }
    ASSERT_TRUE(lan::runUntil([&] { return reflected.got.size() == before + 2; }, 5000));
    EXPECT_EQ(reflected.got[before]->str("events"), "onTap");
    EXPECT_TRUE(reflected.got[before + 1]->get("events").isNil());
    EXPECT_EQ(runtime().count("onTap"), 0u);
  }
  EXPECT_EQ(dropped.got.size(), 3u);
}

TEST_F(Reflector, ReceiverReplaysOnlyTheNamesItAskedForWithTheHostsTime) {
  require("mirn2/extras/reflector/receiver");
  zvtest::LogCapture log;
  Collect joined("lanClientJoined"), hostMessages("lanMessage"), serverConnected("onServerConnected"),
      oneTouch("onOneTouch"), retry("onRetryLogin");
  mirn::reflector::receiver::init({"onOneTouch"});
  lan::Host host;
  ASSERT_TRUE(host.start());
  ASSERT_TRUE(lan::runUntil([&] { return !joined.got.empty() && !serverConnected.got.empty(); }, 5000));
  EXPECT_TRUE(log.has("Connecting to: \t127.0.0.1"));
  EXPECT_TRUE(log.has("CONNECTED TO SERVER"));
  ASSERT_TRUE(lan::runUntil([&] { return !hostMessages.got.empty(); }, 5000));
  TableRef req = hostMessages.got[0]->sub("message");
  EXPECT_EQ(json::encode(Value(req)), R"({"name":"reflect_request","events":["onOneTouch"]})");

  Value peer = joined.got[0]->get("client");
  auto reflect = [&](const std::string& name) {
    host.send(peer, Table::make({{"name", "reflect_event"},
                                 {"event", Table::make({{"name", name}, {"time", 12345}, {"x", 3}})}}));
  };
  reflect("onRetryLogin");  // not asked for: a peer must not raise the app's own events
  host.send(peer, Table::make({{"name", "something_else"}, {"event", Table::make({{"name", "onOneTouch"}})}}));
  reflect("onOneTouch");
  ASSERT_TRUE(lan::runUntil([&] { return !oneTouch.got.empty(); }, 5000));
  settle();
  ASSERT_EQ(oneTouch.got.size(), 1u);
  EXPECT_EQ(oneTouch.got[0]->num("time"), 12345);
  EXPECT_EQ(oneTouch.got[0]->num("x"), 3);
  EXPECT_TRUE(retry.got.empty());
  EXPECT_TRUE(log.has("'onRetryLogin' that was not requested"));

  // It never connects to a second host.
  lan::settings().hostPort = 0;
  lan::Host other;
  Collect otherJoined("lanClientJoined");
  ASSERT_TRUE(other.start());
  settle(300);
  EXPECT_TRUE(otherJoined.got.empty());
  EXPECT_TRUE(mirn::reflector::receiver::connected());
}

// The two roles in two processes: this one hosts, the peer program receives.
TEST_F(Reflector, TwoProcessesReflectEvents) {
  require("mirn2/extras/reflector/sender");
  Collect reflected("reflectedEvents");
  mirn::reflector::sender::init();

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  std::string prog = std::string(ZV_BUILD_DIR) + "/tests/reflector_peer";
  std::string port = std::to_string(lan::settings().beaconPort);
  std::vector<std::string> argv = {prog, port, "3", "onOneTouch"};
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, prog.c_str(), &fa, nullptr, cargv.data(), environ), 0) << prog;
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);

  ASSERT_TRUE(lan::runUntil([&] { return !reflected.got.empty(); }, 10000));
  EXPECT_EQ(reflected.got[0]->str("events"), "onOneTouch");
  for (int i = 1; i <= 3; ++i) mirn::post("onOneTouch", Table::make({{"i", i}, {"time", 1000 + i}}));
  mirn::post("onTwoTouch");  // not requested
  // Keep polling while the peer reads and exits.
  int status = -1;
  ASSERT_TRUE(lan::runUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 15000));
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_NE(text.find(R"({"i":1,"time":1001,"name":"onOneTouch"})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"({"i":3,"time":1003,"name":"onOneTouch"})"), std::string::npos) << text;
}
