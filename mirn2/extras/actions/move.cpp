// Moving display objects per frame.
#include "mirn2/extras/actions/move.h"

#include <map>
#include <memory>

#include "engine/core/loop.h"
#include "mirn2/extras/actions/actions.h"

namespace mirn::actions::move {

using engine::Args;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {

// Keyed by weak handle, never by address: an object made where a removed one lived starts
// its own clock.
struct Clocks {
  std::map<std::weak_ptr<engine::DisplayObject>, double, std::owner_less<>> last;
  size_t sweepAt = 64;
};

Clocks& C() {
  static Clocks c;
  return c;
}

// The elapsed seconds since obj's previous forward call; forgets removed objects now and then.
double forwardElapsed(const engine::ObjRef& obj, double now) {
  auto& c = C();
  auto [it, fresh] = c.last.try_emplace(obj, now);
  double elapsed = fresh ? 0 : (now - it->second) / 1000;
  it->second = now;
  if (fresh && c.last.size() >= c.sweepAt) {
    std::erase_if(c.last, [](const auto& e) {
      auto o = e.first.lock();
      return !o || !o->isValid();
    });
    c.sweepAt = std::max<size_t>(64, c.last.size() * 2);
  }
  return elapsed;
}

const Value kLastAtTime("__last_move_at_time");

}  // namespace

void forward(const engine::ObjRef& obj, const ForwardParams& p) {
  if (!live(obj)) return;
  double dt = forwardElapsed(obj, engine::nowMs());
  math2d::Vec2 v = math2d::angle2VectorFast(obj->rotation());
  obj->translate(v.x * p.rate * dt, v.y * p.rate * dt);
}

void at(const engine::ObjRef& obj, const AtParams& p) {
  if (!live(obj)) return;
  if (p.perFrame) {
    obj->translate(p.x, p.y);
    return;
  }
  double now = engine::nowMs();
  Value last = obj->get(kLastAtTime);
  double dt = last.isNumber() ? (now - last.asNumber()) / 1000 : 0;
  obj->set(kLastAtTime, now);
  obj->translate(p.x * dt, p.y * dt);
}

void limit(const engine::ObjRef&) {}
void limitr(const engine::ObjRef&) {}

size_t forwardClocks() { return C().last.size(); }

TableRef moduleTable() {
  auto t = Table::make();
  bind::add(t, {
      {"forward", byField([](const engine::ObjRef& o, double rate) { forward(o, {.rate = rate}); }, "rate", 100)},
      {"at", bind::fn([](const engine::ObjRef& o, const TableRef& p) {
         at(o, {.x = numOr(p, "x", 0), .y = numOr(p, "y", 0), .perFrame = flagOr(p, "perFrame")});
       })},
      {"limit", bind::fn(limit)},
      {"limitr", bind::fn(limitr)},
      // C++ only: forwardClocks, a count for tests.
  });
  return t;
}

namespace {
const bool reg = registerAction("mirn2/extras/actions/move", "move", [] { return Value(moduleTable()); });
}  // namespace

}  // namespace mirn::actions::move
