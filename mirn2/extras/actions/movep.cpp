// Steering physics bodies.
#include "mirn2/extras/actions/movep.h"

#include <cmath>

#include "engine/physics/physics.h"
#include "mirn2/extras/actions/actions.h"

namespace mirn::actions::movep {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;
namespace physics = engine::physics;

namespace {

template <class F>
void withVelocity(const ObjRef& obj, F&& f) {
  double vx = 0, vy = 0;
  if (!live(obj) || !physics::getLinearVelocity(obj, vx, vy)) return;
  if (f(vx, vy)) physics::setLinearVelocity(obj, vx, vy);
}

// The direction of a Toward; false when there is none (no angle, no target, or the target
// stands on obj).
bool direction(const ObjRef& obj, const Toward& p, math2d::Vec2& out) {
  if (p.angle) {
    out = math2d::angle2VectorFast(*p.angle);
    return true;
  }
  if (p.target.isNil()) return false;
  math2d::Vec2 t = positionOf(p.target);
  double dx = t.x - obj->x(), dy = t.y - obj->y();
  double len = std::hypot(dx, dy);
  if (len == 0) return false;
  out = {dx / len, dy / len};
  return true;
}

double massFactor(const ObjRef& obj, bool ignoreMass) { return ignoreMass ? 1 : physics::getMass(obj); }

}  // namespace

void dampVert(const ObjRef& obj, double damping) {
  withVelocity(obj, [&](double&, double& vy) { return vy -= vy * damping / 50, true; });
}

void dampHoriz(const ObjRef& obj, double damping) {
  withVelocity(obj, [&](double& vx, double&) { return vx -= vx * damping / 50, true; });
}

void dampDown(const ObjRef& obj, double damping) {
  withVelocity(obj, [&](double&, double& vy) {
    if (vy <= 0) return false;
    double d = vy * damping / 25;
    if (d < 0.0001) return false;
    vy -= d;
    return true;
  });
}

void limitV(const ObjRef& obj, double rate) {
  withVelocity(obj, [&](double& vx, double& vy) {
    double l2 = vx * vx + vy * vy;
    if (l2 <= rate * rate) return false;
    double s = rate / std::sqrt(l2);
    vx *= s;
    vy *= s;
    return true;
  });
}

void limitAV(const ObjRef& obj, double rate) {
  if (!live(obj) || !physics::hasBody(*obj)) return;
  double av = physics::getAngularVelocity(obj);
  if (std::abs(av) > rate) physics::setAngularVelocity(obj, av > 0 ? rate : -rate);
}

void forward(const ObjRef& obj, double rate) {
  if (!live(obj)) return;
  math2d::Vec2 v = math2d::angle2VectorFast(obj->rotation());
  physics::setLinearVelocity(obj, v.x * rate, v.y * rate);
}

void toward(const ObjRef& obj, const Toward& p) {
  math2d::Vec2 d;
  if (!live(obj) || !direction(obj, p, d)) return;
  physics::setLinearVelocity(obj, d.x * p.rate, d.y * p.rate);
}

void thrustForward(const ObjRef& obj, double rate, bool ignoreMass) {
  if (!live(obj)) return;
  math2d::Vec2 v = math2d::angle2VectorFast(obj->rotation());
  double k = rate * massFactor(obj, ignoreMass);
  physics::applyForce(obj, v.x * k, v.y * k, obj->x(), obj->y());
}

void thrustToward(const ObjRef& obj, const Toward& p) {
  math2d::Vec2 d;
  if (!live(obj) || !direction(obj, p, d)) return;
  double k = p.rate * massFactor(obj, p.ignoreMass);
  physics::applyForce(obj, d.x * k, d.y * k, obj->x(), obj->y());
}

void impulseForward(const ObjRef& obj, double mag, bool ignoreMass) {
  if (!live(obj)) return;
  math2d::Vec2 v = math2d::angle2VectorFast(obj->rotation());
  double k = mag * massFactor(obj, ignoreMass);
  physics::applyLinearImpulse(obj, v.x * k, v.y * k, obj->x(), obj->y());
}

namespace {
Toward towardFrom(const TableRef& p) {
  Toward t;
  if (!p) return t;
  if (Value a = p->get("angle"); a.isNumber()) t.angle = a.asNumber();
  t.target = p->get("target");
  t.rate = numOr(p, "rate", 100);
  t.ignoreMass = p->flag("ignoreMass");
  return t;
}
}  // namespace

TableRef moduleTable() {
  auto t = Table::make();
  // Each entry reads one number param (name, default) and calls the typed function.
  struct One {
    const char* name;
    const char* param;
    double def;
    void (*f)(const ObjRef&, double);
  };
  for (const One& e : {One{"dampVert", "damping", 1, [](const ObjRef& o, double v) { dampVert(o, v); }},
                       One{"dampHoriz", "damping", 1, [](const ObjRef& o, double v) { dampHoriz(o, v); }},
                       One{"dampDown", "damping", 1, [](const ObjRef& o, double v) { dampDown(o, v); }},
                       One{"limitV", "rate", 100, [](const ObjRef& o, double v) { limitV(o, v); }},
                       One{"limitAV", "rate", 180, [](const ObjRef& o, double v) { limitAV(o, v); }},
                       One{"forward", "rate", 100, [](const ObjRef& o, double v) { forward(o, v); }}})
    t->set(e.name, engine::fn([e](const Args& a) { e.f(objArg(a), numOr(engine::arg(a, 1).table(), e.param, e.def)); }));
  t->set("toward", engine::fn([](const Args& a) { toward(objArg(a), towardFrom(engine::arg(a, 1).table())); }));
  t->set("thrustToward", engine::fn([](const Args& a) { thrustToward(objArg(a), towardFrom(engine::arg(a, 1).table())); }));
  t->set("thrustForward", engine::fn([](const Args& a) {
           TableRef p = engine::arg(a, 1).table();
           thrustForward(objArg(a), numOr(p, "rate", 100), p && p->flag("ignoreMass"));
         }));
  t->set("impulseForward", engine::fn([](const Args& a) {
           TableRef p = engine::arg(a, 1).table();
           impulseForward(objArg(a), numOr(p, "mag", 1), p && p->flag("ignoreMass"));
         }));
  return t;
}

namespace {
const bool reg = registerAction("mirn2/extras/actions/movep", "movep", [] { return Value(moduleTable()); });
}  // namespace

}  // namespace mirn::actions::movep
