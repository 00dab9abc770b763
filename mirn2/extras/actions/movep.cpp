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

// Reads the velocity, lets f edit it in place and writes it back only when f returns true, so an
// unchanged velocity is not set again. Without a live object or a readable velocity, f is not
// called.
template <class F>
void withVelocity(const ObjRef& obj, F&& f) {
  double vx = 0, vy = 0;
  if (!live(obj) || !physics::getLinearVelocity(obj, vx, vy)) return;
  if (f(vx, vy)) physics::setLinearVelocity(obj, vx, vy);
}

// The direction of a Toward; false when there is none (no angle, no target, or the target
// stands on obj).
bool direction(const ObjRef& obj, const Toward& p, math2d::Vec2& out) {
  // An angle wins outright; the target is then not looked at.
  if (p.angle) {
    out = math2d::angle2VectorFast(*p.angle);
    return true;
  }
  if (p.target.isNil()) return false;
  math2d::Vec2 t = positionOf(p.target);
  double dx = t.x - obj->x(), dy = t.y - obj->y();
  double len = std::hypot(dx, dy);
  // A target at exactly obj's position has no direction, and dividing by a zero length would
  // spread NaN into the velocity or force.
  if (len == 0) return false;
  out = {dx / len, dy / len};
  return true;
}

// Multiplying by the mass cancels it out of the body's response, so light and heavy bodies speed
// up alike; with ignoreMass heavier ones respond less.
double massFactor(const ObjRef& obj, bool ignoreMass) { return ignoreMass ? 1 : physics::getMass(obj); }

}  // namespace

void dampVert(const ObjRef& obj, double damping) {
  // The comma expression edits vy and then returns true to have it stored. The cut is per call,
  // not per second: at damping 1 a vy of 100 becomes 98, then 96.04. At 50 it stops dead, and
  // above 50 it changes sign.
  withVelocity(obj, [&](double&, double& vy) { return vy -= vy * damping / 50, true; });
}

void dampHoriz(const ObjRef& obj, double damping) {
  withVelocity(obj, [&](double& vx, double&) { return vx -= vx * damping / 50, true; });
}

void dampDown(const ObjRef& obj, double damping) {
  withVelocity(obj, [&](double&, double& vy) {
    if (vy <= 0) return false;
    double d = vy * damping / 25;
    // At damping 1 a vy of 100 loses 4. Once the cut gets tiny, here below a vy of 0.0025, the
    // velocity is no longer written.
    if (d < 0.0001) return false;
    vy -= d;
    return true;
  });
}

void limitV(const ObjRef& obj, double rate) {
  withVelocity(obj, [&](double& vx, double& vy) {
    double l2 = vx * vx + vy * vy;
    // Comparing squares leaves the root for velocities that are too long, and a body at rest
    // returns here before the division. With rate 100, (300, 400) has length 500, so s is 0.2 and
    // the result (60, 80).
    if (l2 <= rate * rate) return false;
    double s = rate / std::sqrt(l2);
    vx *= s;
    vy *= s;
    return true;
  });
}

void limitAV(const ObjRef& obj, double rate) {
  // getAngularVelocity hands back a plain number with no sign of failure, so the body is checked
  // for first.
  if (!live(obj) || !physics::hasBody(*obj)) return;
  double av = physics::getAngularVelocity(obj);
  if (std::abs(av) > rate) physics::setAngularVelocity(obj, av > 0 ? rate : -rate);
}

// Replaces both components, so sideways drift or falling speed gathered since the last call is
// lost.
void forward(const ObjRef& obj, double rate) {
  if (!live(obj)) return;
  math2d::Vec2 v = math2d::angle2VectorFast(obj->rotation());
  physics::setLinearVelocity(obj, v.x * rate, v.y * rate);
}

void toward(const ObjRef& obj, const Toward& p) {
  math2d::Vec2 d;
  // Without a direction the velocity is not touched, so the body keeps the motion it had rather
  // than stopping.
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
  // An impulse changes velocity at once, so each call adds a full kick; thrustForward's force
  // instead acts over the physics step.
  double k = mag * massFactor(obj, ignoreMass);
  physics::applyLinearImpulse(obj, v.x * k, v.y * k, obj->x(), obj->y());
}

}  // namespace mirn::actions::movep

// A direction by name: a table with angle (a number), target, rate and ignoreMass.
template <>
struct mirn::bind::Read<mirn::actions::movep::Toward> {
  static mirn::actions::movep::Toward get(const engine::Value& v, const mirn::actions::movep::Toward&) {
    mirn::actions::movep::Toward t;
    const engine::TableRef& p = v.table();
    // Without a table the result has neither angle nor target, so direction fails and the action
    // does nothing.
    if (!p) return t;
    // Anything but a number leaves angle empty, and the target then decides.
    if (engine::Value a = p->get("angle"); a.isNumber()) t.angle = a.asNumber();
    t.target = p->get("target");
    t.rate = mirn::actions::numOr(p, "rate", mirn::actions::movep::kRate);
    t.ignoreMass = p->flag("ignoreMass");
    return t;
  }
};

namespace mirn::actions::movep {

// toward and thrustToward are bound as they are and take their table through the Read
// specialization above. C++ needs that declared before a use that would instantiate it, so this
// function must stay below it.
TableRef moduleTable() {
  auto t = Table::make();
  bind::add(t, {
      {"dampVert", byField(dampVert, "damping", kDamping)},
      {"dampHoriz", byField(dampHoriz, "damping", kDamping)},
      {"dampDown", byField(dampDown, "damping", kDamping)},
      {"limitV", byField(limitV, "rate", kRate)},
      {"limitAV", byField(limitAV, "rate", kTurnRate)},
      {"forward", byField(forward, "rate", kRate)},
      {"toward", bind::fn(toward)},
      {"thrustToward", bind::fn(thrustToward)},
      {"thrustForward", bind::fn([](const ObjRef& o, const TableRef& p) {
         thrustForward(o, numOr(p, "rate", kRate), flagOr(p, "ignoreMass"));
       })},
      {"impulseForward", bind::fn([](const ObjRef& o, const TableRef& p) {
         impulseForward(o, numOr(p, "mag", kImpulse), flagOr(p, "ignoreMass"));
       })},
  });
  return t;
}

namespace {
const bool reg = registerAction("mirn2/extras/actions/movep", "movep", [] { return Value(moduleTable()); });
}  // namespace

}  // namespace mirn::actions::movep
