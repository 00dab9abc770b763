// The reflector's receiver: connects to the first host found and replays what it reflects.
#include "mirn2/extras/reflector/receiver.h"

#include <algorithm>

#include "engine/core/events.h"
#include "engine/platform/lan.h"
#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/functions.h"
#include "mirn2/extras/reflector/shared.h"

namespace mirn::reflector::receiver {

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

struct State {
  std::unique_ptr<engine::lan::Client> client;
  std::vector<std::string> requested;
  bool initialised = false;
  Value onFound, onConnected, onMessage;
};

State& S() {
  static State* s = new State;  // outlives the network layer's statics at exit
  return *s;
}

bool wasRequested(const std::string& name) {
  auto& r = S().requested;
  return std::find(r.begin(), r.end(), name) != r.end();
}

void replay(const TableRef& message) {
  TableRef event = message->sub("event");
  Value name = event ? event->get("name") : Value();
  if (!name.isString() || !wasRequested(name.asString())) {
    engine::logLine("reflector: dropped a reflected event '" + name.toString() + "' that was not requested");
    return;
  }
  engine::runtime().dispatch(event);  // as it stands: the host's name and time
}

void registerListeners() {
  auto& s = S();
  s.onFound = Value(engine::fn([](const Args& a) {
    TableRef e = arg(a, 0).table();
    auto& st = S();
    if (!e || !st.initialised || !st.client) return;
    std::string ip = e->str("serverIP");
    print({Value("Connecting to: "), Value(ip)});
    ignore("lanServerFound", st.onFound);
    st.client->stopScanning();
    st.client->connect(ip, static_cast<int>(e->num("serverPort", engine::lan::settings().hostPort)));
  }));
  s.onConnected = Value(engine::fn([](const Args&) {
    auto& st = S();
    if (!st.initialised || !st.client) return;
    engine::logLine("CONNECTED TO SERVER");
    auto events = Table::make();
    for (auto& n : st.requested) events->push(Value(n));
    st.client->send(Table::make({{"name", kRequest}, {"events", events}}));
    post("onServerConnected");
  }));
  s.onMessage = Value(engine::fn([](const Args& a) {
    TableRef e = arg(a, 0).table();
    if (!e || !e->get("client").isNil() || !S().initialised) return;  // host-side messages are not ours
    TableRef m = e->sub("message");
    if (m && m->get("name") == Value(kEvent)) replay(m);
  }));
  listen("lanConnected", s.onConnected);
  listen("lanMessage", s.onMessage);
}

}  // namespace

void init(const std::vector<std::string>& requestedEvents) {
  auto& s = S();
  if (s.initialised) {
    engine::logLine("reflector: receiver already started");
    return;
  }
  s.initialised = true;
  s.requested = requestedEvents;
  s.client = std::make_unique<engine::lan::Client>();
  s.client->start();
  s.client->scan();
  listen("lanServerFound", s.onFound);
}

void getIP() { reflector::getIP(); }
bool connected() { return S().client && S().client->connected(); }

TableRef moduleTable() {
  auto t = Table::make();
  // init's event names: the list part of a table, each as printed.
  bind::add(t, {{"init", bind::fn(init)}, {"getIP", bind::fn(getIP)}});
  // C++ only: connected, asked by tests.
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/reflector/receiver", [] {
  if (S().onMessage.isNil()) registerListeners();  // once per run, even when loaded again
  return Value(moduleTable());
});
}  // namespace

}  // namespace mirn::reflector::receiver
