// The reflector's host: one receiver at a time, one reflection listener per requested name.
#include "mirn2/extras/reflector/sender.h"

#include <map>

#include "engine/core/events.h"
#include "engine/platform/lan.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/functions.h"
#include "mirn2/extras/reflector/shared.h"

namespace mirn::reflector::sender {

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

struct State {
  std::unique_ptr<engine::lan::Host> host;
  Value peer;                                         // the receiver that joined last
  std::map<std::string, Value, std::less<>> reflectors;  // reflection listeners by event name
  Value onMessage, onJoined, onDropped;
};

State& S() {
  static State* s = new State;  // outlives the network layer's statics at exit
  return *s;
}

Value reflector(const std::string& name) {
  return Value(engine::fn([name](const Args& a) {
    if (a.empty() || !a[0].isTable()) return;
    const TableRef& event = a[0].table();
    event->set("name", name);
    if (event->get("time").isNil()) event->set("time", engine::nowMs());
    auto& s = S();
    if (s.peer.isNil() || !s.host) return;  // nobody to reflect to: the event stays local
    s.host->send(s.peer, Table::make({{"name", kEvent}, {"event", event}}));
  }));
}

void dropReflectors() {
  auto& s = S();
  for (auto& [name, fn] : s.reflectors) ignore(name, fn);
  s.reflectors.clear();
}

void request(const TableRef& m, const Value& clientID) {
  auto& s = S();
  print({Value("Receiver requested events... "), Value(clientID.asNumber()), s.peer});
  std::vector<std::string> reflected;
  if (auto names = m->sub("events")) {
    for (const Value& v : names->listPart()) {
      if (!v.isString()) continue;
      const std::string& n = v.asString();
      if (n.find("easyInput") != std::string::npos) {
        post("onEasyInput", Table::make({{"type", n}}));
        continue;
      }
      reflected.push_back(n);
      if (s.reflectors.count(n)) continue;
      print({Value("Create reflector listener for event: "), Value(n)});
      Value fn = reflector(n);
      s.reflectors.emplace(n, fn);
      listen(n, fn);
    }
  }
  std::string joined;
  for (auto& n : reflected) joined += (joined.empty() ? "" : ", ") + n;
  engine::logLine(joined);
  post("reflectedEvents", reflected.empty() ? nullptr : Table::make({{"events", joined}}));
}

void registerListeners() {
  auto& s = S();
  s.onMessage = Value(engine::fn([](const Args& a) {
    TableRef e = arg(a, 0).table();
    if (!e || e->get("client").isNil()) return;  // a client-side message: not the host's
    TableRef m = e->sub("message");
    if (m && m->get("name") == Value(kRequest)) request(m, e->get("clientID"));
  }));
  s.onJoined = Value(engine::fn([](const Args& a) {
    TableRef e = arg(a, 0).table();
    if (!e) return;
    S().peer = e->get("client");
    post("onClientConnected");
  }));
  s.onDropped = Value(engine::fn([](const Args& a) {
    TableRef e = arg(a, 0).table();
    if (!e) return;
    auto& st = S();
    post("onClientDropped");
    // An older receiver going away leaves the current one and its reflections alone.
    if (st.peer.isNil() || e->get("client") != st.peer) return;
    st.peer = Value();
    dropReflectors();
    post("reflectedEvents");
  }));
  listen("lanMessage", s.onMessage);
  listen("lanClientJoined", s.onJoined);
  listen("lanClientDropped", s.onDropped);
}

}  // namespace

void init() {
  auto& s = S();
  engine::logLine("HOSTING");
  if (!s.host) s.host = std::make_unique<engine::lan::Host>();
  s.host->setBroadcast("1 Player");
  s.host->start();
}

void stop() {
  auto& s = S();
  if (s.host) s.host->stop();
  s.peer = Value();
  dropReflectors();
}

void getIP() { reflector::getIP(); }
int port() { return S().host ? S().host->port() : 0; }

std::vector<std::string> reflectedNames() {
  std::vector<std::string> out;
  for (auto& [n, f] : S().reflectors) out.push_back(n);
  return out;
}

TableRef moduleTable() {
  auto t = Table::make();
  bind::add(t, {{"init", bind::fn(init)}, {"getIP", bind::fn(getIP)}});
  // C++ only: port, stop and reflectedNames, for tests and the host's owner.
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/reflector/sender", [] {
  if (S().onMessage.isNil()) registerListeners();  // once per run, even when loaded again
  return Value(moduleTable());
});
}  // namespace

}  // namespace mirn::reflector::sender
