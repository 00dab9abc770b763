// The physics world: bodies tied to display objects, the fixed-step frame stage, contact
// queueing and after-step delivery, body properties by name, touch joints.
#include "engine/physics/physics.h"

#include <box2d/box2d.h>

#include <cmath>
#include <map>
#include <numbers>

#include "engine/display/display.h"
#include "engine/core/events.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"

namespace engine {
namespace physics {

// Keeps one Box2D world in step with the display objects, advancing it once per frame by a fixed
// time. addBody ties a body to an object through a shared record; runStage then carries app moves
// into the bodies, steps, writes the results back to the objects, and delivers the contacts queued
// during the step. Positions and speeds cross the border in pixels and degrees, while Box2D holds
// metres and radians. All state sits in the one World behind W(). Bodies can be added only after
// start(), and destruction asked for while the world is locked waits until flushPending.
struct TouchJoint {
  b2MouseJoint* joint = nullptr;  // nullptr once removed (with its body or by removeJoint)
};

namespace {

// Multiplying by this turns Box2D's radians into the degrees of display objects, dividing goes the
// other way: 90 degrees / 57.2958 = 1.5708 radians.
constexpr double kDegPerRad = 180.0 / std::numbers::pi;

// The link between one display object and its body. World::bodies and the object's physicsBody
// share it, while its own pointer back to the object is weak, so the two do not keep each other
// alive. The body's user data holds its raw address, so the record must outlive the body.
struct BodyRec {
  uint64_t id = 0;
  std::weak_ptr<DisplayObject> obj;
  b2Body* body = nullptr;
  bool dead = false;  // destroyed, or waiting to be after the step
  // What the object and the body held when last synchronised, to tell app moves apart.
  double objX = 0, objY = 0, objRot = 0;
  b2Vec2 bodyPos{0, 0};
  float bodyAngle = 0;
  std::vector<std::weak_ptr<TouchJoint>> joints;
};
using BodyRecRef = std::shared_ptr<BodyRec>;

// A contact noted during the step for delivery after it. It names bodies by id rather than by
// pointer, because a listener may destroy a body before its later contacts are delivered; an id
// that is no longer found is simply skipped.
struct ContactRec {
  uint64_t a = 0, b = 0;
  int elemA = 0, elemB = 0;
  bool began = true;
};

class Listener : public b2ContactListener {
 public:
  void BeginContact(b2Contact* c) override { queue(c, true); }
  void EndContact(b2Contact* c) override { queue(c, false); }

 private:
  void queue(b2Contact* c, bool began);
};

// State of the whole module. The gravity, the scale and the three hook ids outlive stop(), so a
// later start() goes on with them; the ids are 0 until ensureHooks registers the hooks.
struct World {
  std::unique_ptr<b2World> world;
  b2Body* ground = nullptr;  // anchor of touch joints
  Listener listener;
  bool paused = false;
  double scale = 30;  // pixels per metre
  b2Vec2 gravity{0, 9.8f};
  std::map<uint64_t, BodyRecRef> bodies;  // by id: creation order, stable across removals
  uint64_t nextId = 1;
  std::vector<ContactRec> contacts;
  std::vector<BodyRecRef> pendingDestroy;
  bool destroying = false;  // a body is being destroyed: its contacts end silently
  int stageId = 0;
  int observerId = 0;
  int extensionId = 0;
};

World& W() {
  static World w;
  return w;
}

// Gives null for a body made without user data, such as the ground, so callers check the result
// before using it.
BodyRec* recOf(b2Fixture* f) { return reinterpret_cast<BodyRec*>(f->GetBody()->GetUserData().pointer); }

// Runs inside Box2D callbacks, where the world must not be changed, so it only appends to the
// queue. Contacts of a body that is already dead are left out, and because of the destroying flag,
// removing a body sends no "ended" event to the object it touched.
void Listener::queue(b2Contact* c, bool began) {
  if (W().destroying) return;
  BodyRec* a = recOf(c->GetFixtureA());
  BodyRec* b = recOf(c->GetFixtureB());
  if (!a || !b || a->dead || b->dead) return;
  W().contacts.push_back({a->id, b->id, static_cast<int>(c->GetFixtureA()->GetUserData().pointer),
                          static_cast<int>(c->GetFixtureB()->GetUserData().pointer), began});
}

BodyRecRef recOf(const DisplayObject& obj) { return std::static_pointer_cast<BodyRec>(obj.physicsBody); }

// Divides by pixels per metre: at the default scale of 30, 150 pixels become 5 metres. The result
// is a float, so a trip to metres and back may not give exactly the same pixels.
float toM(double px) { return static_cast<float>(px / W().scale); }
double toPx(float m) { return static_cast<double>(m) * W().scale; }

// Takes the body out of Box2D and the record out of the map; the world must not be locked. The
// caller must hold its own reference to rec, not the one inside World::bodies, since erasing that
// entry would leave the argument dangling.
void destroyNow(const BodyRecRef& rec) {
  auto& w = W();
  rec->dead = true;
  for (auto& wj : rec->joints)
    if (auto j = wj.lock()) j->joint = nullptr;  // Box2D destroys joints with their body
  rec->joints.clear();
  if (rec->body && w.world) {
    w.destroying = true;
    w.world->DestroyBody(rec->body);
    w.destroying = false;
  }
  rec->body = nullptr;
  w.bodies.erase(rec->id);
  // The object may hold a newer record by now, if its body was removed and another added, so only
  // a link to this very record is cleared.
  if (auto o = rec->obj.lock())
    if (o->physicsBody == rec) o->physicsBody.reset();
}

// Destroys at once when the world is free. While it is locked, the record is marked dead, which
// hides the body from the other functions, and queued for flushPending; the dead check keeps a
// second call from queueing it twice.
void destroyBody(const BodyRecRef& rec) {
  if (!rec || !rec->body) return;
  if (W().world && W().world->IsLocked()) {
    if (!rec->dead) W().pendingDestroy.push_back(rec);
    rec->dead = true;
    return;
  }
  destroyNow(rec);
}

// Moves the list out before walking it, so that destroyNow works from references nothing else can
// change.
void flushPending() {
  auto pending = std::move(W().pendingDestroy);
  W().pendingDestroy.clear();
  for (auto& r : pending) destroyNow(r);
}

// Moves the body to where the object is. The body's position and angle are read back after the
// float conversion, so afterStep compares like with like and does not take rounding for movement.
void syncBodyToObject(BodyRec& r, DisplayObject& o) {
  r.objX = o.x();
  r.objY = o.y();
  r.objRot = o.rotation();
  r.body->SetTransform(b2Vec2(toM(r.objX), toM(r.objY)), static_cast<float>(r.objRot / kDegPerRad));
  r.bodyPos = r.body->GetPosition();
  r.bodyAngle = r.body->GetAngle();
}

// Finds objects the app has moved since the last synchronisation by comparing them with the values
// remembered then. An object that was not touched keeps its body's simulated position, with no
// teleport.
void beforeStep() {
  auto& bodies = W().bodies;
  for (auto it = bodies.begin(); it != bodies.end();) {
    // This copy keeps the record alive while destroyBody erases its map entry.
    BodyRecRef rec = it->second;
    ++it;  // destroying rec erases its own entry, and only that one
    auto o = rec->obj.lock();
    if (!o || !o->isValid()) {  // dropped without going through removal
      destroyBody(rec);
      continue;
    }
    if (rec->dead || !rec->body) continue;
    if (o->x() != rec->objX || o->y() != rec->objY || o->rotation() != rec->objRot) {
      syncBodyToObject(*rec, *o);
      // SetTransform does not wake a sleeping body, which would otherwise hang where it was put,
      // even in mid-air.
      rec->body->SetAwake(true);
    }
  }
}

// Writes back only bodies that moved in the step. A resting object therefore keeps its exact
// coordinates instead of ones rounded through float metres.
void afterStep() {
  for (auto& [id, rec] : W().bodies) {
    if (rec->dead || !rec->body) continue;
    auto o = rec->obj.lock();
    if (!o) continue;
    b2Vec2 p = rec->body->GetPosition();
    float a = rec->body->GetAngle();
    if (p.x == rec->bodyPos.x && p.y == rec->bodyPos.y && a == rec->bodyAngle) continue;
    rec->bodyPos = p;
    rec->bodyAngle = a;
    o->setPosition(toPx(p.x), toPx(p.y));
    o->setRotation(a * kDegPerRad);
    // Read back from the object rather than taken from the body, so that beforeStep does not see
    // this write as a move made by the app.
    rec->objX = o->x();
    rec->objY = o->y();
    rec->objRot = o->rotation();
  }
}

// Turns a queued id into its object, or null when the record is gone or dead, or the object is no
// longer valid.
ObjRef liveObject(uint64_t id) {
  auto it = W().bodies.find(id);
  if (it == W().bodies.end() || it->second->dead) return nullptr;
  auto o = it->second->obj.lock();
  return o && o->isValid() ? o : nullptr;
}

// Sends each contact first to the object of side a, then to that of side b, then to the runtime,
// stopping as soon as either object is gone. The queue is moved out first because a listener can
// cause new contacts, for example by disabling a body that is touching another; those wait for the
// next delivery.
void deliverContacts() {
  auto queue = std::move(W().contacts);
  W().contacts.clear();
  for (auto& c : queue) {
    const char* phase = c.began ? "began" : "ended";
    // Each delivery re-checks both sides: an earlier listener may have removed either.
    auto toObject = [&](uint64_t self, uint64_t other, int selfElem, int otherElem) {
      // Returns false only when one side has gone, which ends this contact. An object without a
      // collision listener still returns true, so the other side gets its turn. Swapping the
      // arguments for the second call makes element1 and selfElement the receiver's own fixture
      // number.
      ObjRef s = liveObject(self), o = liveObject(other);
      if (!s || !o) return false;
      if (s->hasEventListener("collision")) {
        s->dispatchEvent(Table::make({{"name", "collision"}, {"phase", phase}, {"target", s}, {"other", o},
                                      {"element1", selfElem}, {"element2", otherElem}, {"selfElement", selfElem},
                                      {"otherElement", otherElem}}));
      }
      return true;
    };
    if (!toObject(c.a, c.b, c.elemA, c.elemB) || !toObject(c.b, c.a, c.elemB, c.elemA)) continue;
    ObjRef a = liveObject(c.a), b = liveObject(c.b);
    if (!a || !b) continue;
    if (runtime().hasAny("collision")) {
      runtime().dispatch(Table::make({{"name", "collision"}, {"phase", phase}, {"object1", a}, {"object2", b},
                                      {"element1", c.elemA}, {"element2", c.elemB}}));
    }
  }
}

// The order matters: app moves must reach the bodies before the step, and positions must be
// written back before the listeners run, so that they see objects where the step left them. The
// elapsed time passed in is ignored.
void runStage(double) {
  auto& w = W();
  if (!w.world || w.paused) return;
  flushPending();
  beforeStep();
  // At 60 frames per second a step is 1/60 s. The lower bound of 1 keeps a zero or negative
  // setting from dividing by zero or running time backwards.
  float dt = 1.0f / static_cast<float>(std::max(1, loopConfig().fps));
  w.world->Step(dt, 8, 3);
  flushPending();
  afterStep();
  deliverContacts();
  flushPending();
}

// ---- body properties by name ------------------------------------------------------------------

const char* typeName(b2BodyType t) {
  switch (t) {
    case b2_staticBody: return "static";
    case b2_kinematicBody: return "kinematic";
    default: return "dynamic";
  }
}

// Leaves out unset when the name is unknown, so callers must check the result before reading it.
bool parseType(const std::string& s, b2BodyType& out) {
  if (s == "dynamic") out = b2_dynamicBody;
  else if (s == "static") out = b2_staticBody;
  else if (s == "kinematic") out = b2_kinematicBody;
  else return false;
  return true;
}

// Method arguments with the object itself skipped when it comes first (obj:m(...) style).
double argN(const Args& a, size_t i, const DisplayObject* self) {
  // For obj:applyTorque(5) the arguments are {obj, 5}; the object is skipped and argument 0 is 5.
  // Called as a plain function with only 5, argument 0 is the same 5. Missing arguments count as
  // 0.
  size_t skip = (!a.empty() && a[0].isObject() && a[0].obj().get() == self) ? 1 : 0;
  return i + skip < a.size() ? a[i + skip].asNumber(0) : 0;
}

// Makes a new function value on each read of the property. It holds the object weakly, so a stored
// method does not keep the object alive and returns nil once it is gone; the raw self pointer is
// only compared, never followed.
FnRef method(const DisplayObject& o, const std::string& name) {
  std::weak_ptr<DisplayObject> weak = std::const_pointer_cast<DisplayObject>(o.shared_from_this());
  const DisplayObject* self = &o;
  return fn([weak, self, name](const Args& a) -> Value {
    auto obj = weak.lock();
    if (!obj) return Value();
    auto n = [&](size_t i) { return argN(a, i, self); };
    if (name == "setLinearVelocity") setLinearVelocity(obj, n(0), n(1));
    else if (name == "getLinearVelocity") {
      double vx = 0, vy = 0;
      if (!getLinearVelocity(obj, vx, vy)) return Value();
      return Table::list({vx, vy});
    } else if (name == "applyForce") applyForce(obj, n(0), n(1), n(2), n(3));
    else if (name == "applyLinearImpulse") applyLinearImpulse(obj, n(0), n(1), n(2), n(3));
    else if (name == "applyTorque") applyTorque(obj, n(0));
    else if (name == "applyAngularImpulse") applyAngularImpulse(obj, n(0));
    else if (name == "removeBody") return removeBody(obj);
    return Value();
  });
}

bool isMethodName(std::string_view k) {
  return k == "setLinearVelocity" || k == "getLinearVelocity" || k == "applyForce" || k == "applyLinearImpulse" ||
         k == "applyTorque" || k == "applyAngularImpulse" || k == "removeBody";
}

// Answers false for an object without a live body, so these names count as physics properties only
// while it has one. Angular velocity is given in degrees per second.
bool getProp(const DisplayObject& o, std::string_view k, Value& out) {
  auto rec = recOf(o);
  if (!rec || rec->dead || !rec->body) return false;
  b2Body* b = rec->body;
  if (k == "bodyType") out = typeName(b->GetType());
  else if (k == "isSensor") out = b->GetFixtureList() && b->GetFixtureList()->IsSensor();
  else if (k == "isAwake") out = b->IsAwake();
  else if (k == "isBodyActive") out = b->IsEnabled();
  else if (k == "isBullet") out = b->IsBullet();
  else if (k == "isFixedRotation") out = b->IsFixedRotation();
  else if (k == "isSleepingAllowed") out = b->IsSleepingAllowed();
  else if (k == "linearDamping") out = static_cast<double>(b->GetLinearDamping());
  else if (k == "angularDamping") out = static_cast<double>(b->GetAngularDamping());
  else if (k == "gravityScale") out = static_cast<double>(b->GetGravityScale());
  else if (k == "angularVelocity") out = b->GetAngularVelocity() * kDegPerRad;
  else if (isMethodName(k)) out = method(o, std::string(k));
  else return false;
  return true;
}

// True means the name belongs to physics, not that the value was taken: a refused value is logged
// and still answers true. Changing the type or the active state is refused while the world is
// locked, because both rebuild contacts inside Box2D.
bool setProp(DisplayObject& o, std::string_view k, const Value& v) {
  auto rec = recOf(o);
  if (!rec || rec->dead || !rec->body) return false;
  b2Body* b = rec->body;
  bool locked = W().world && W().world->IsLocked();
  auto number = [&](float& out) {
    // The NAN fallback makes a value that is not a number fail the same check as an infinite one,
    // so the body keeps its old setting.
    double d = v.asNumber(NAN);
    if (!std::isfinite(d)) {
      logLine("physics: " + std::string(k) + " needs a finite number");
      return false;
    }
    out = static_cast<float>(d);
    return true;
  };
  float f = 0;
  if (k == "bodyType") {
    b2BodyType t;
    if (!parseType(v.asString(), t)) logLine("physics: unknown bodyType '" + v.toString() + "'");
    else if (locked) logLine("physics: bodyType cannot change during the step");
    else b->SetType(t);
  } else if (k == "isSensor") {
    for (b2Fixture* fx = b->GetFixtureList(); fx; fx = fx->GetNext()) fx->SetSensor(v.truthy());
  } else if (k == "isAwake") {
    b->SetAwake(v.truthy());
  } else if (k == "isBodyActive") {
    if (locked) logLine("physics: isBodyActive cannot change during the step");
    else b->SetEnabled(v.truthy());
  } else if (k == "isBullet") {
    b->SetBullet(v.truthy());
  } else if (k == "isFixedRotation") {
    b->SetFixedRotation(v.truthy());
  } else if (k == "isSleepingAllowed") {
    b->SetSleepingAllowed(v.truthy());
  } else if (k == "linearDamping") {
    if (number(f)) b->SetLinearDamping(f);
  } else if (k == "angularDamping") {
    if (number(f)) b->SetAngularDamping(f);
  } else if (k == "gravityScale") {
    if (number(f)) b->SetGravityScale(f);
  } else if (k == "angularVelocity") {
    if (number(f)) b->SetAngularVelocity(static_cast<float>(f / kDegPerRad));
  } else if (isMethodName(k)) {
    logLine("physics: " + std::string(k) + " is a method and cannot be replaced");
  } else {
    return false;
  }
  return true;
}

// Called on each start(); the ids make sure that every hook is registered once, even after stop()
// and a restart. The hooks stay in place with no world, when runStage returns at once.
void ensureHooks() {
  auto& w = W();
  if (w.stageId == 0) w.stageId = addFrameStage(stages::kPhysics, "physics", runStage);
  if (w.observerId == 0)
    w.observerId = addRemovalObserver([](DisplayObject& o) {
      if (auto rec = recOf(o)) destroyBody(rec);
    });
  if (w.extensionId == 0) w.extensionId = registerPropertyExtension(getProp, setProp);
}

// ---- fixtures ---------------------------------------------------------------------------------

// One fixture as it will be made: Box2D's definition and its shapes, built and checked in full
// before Box2D sees any of it, so a refused shape never reaches the library.
struct FixturePlan {
  b2FixtureDef def;
  std::vector<std::unique_ptr<b2Shape>> shapes;
};

bool finite(double d) { return std::isfinite(d); }

// A convex piece in pixels as a Box2D polygon; false when Box2D would refuse it (too small at
// the physics scale, or more points than a piece may have).
bool makePolygon(const std::vector<double>& flat, b2PolygonShape& out) {
  std::vector<b2Vec2> v;
  for (size_t i = 0; i + 1 < flat.size(); i += 2) {
    b2Vec2 p(toM(flat[i]), toM(flat[i + 1]));
    // Box2D welds points closer than half a linear slop; count them out here first so the
    // library never meets a hull of fewer than 3 points.
    bool close = false;
    // Compares with the full slop, which is stricter than Box2D's own limit. The slop is 0.005
    // metres, so at 30 pixels per metre points less than 0.15 pixels apart count as one.
    for (auto& q : v)
      if (b2DistanceSquared(p, q) < b2_linearSlop * b2_linearSlop) close = true;
    if (!close) v.push_back(p);
  }
  if (v.size() < 3 || v.size() > b2_maxPolygonVertices) return false;
  // The shoelace sum gives twice the signed area: a square of 2 by 2 metres sums to 8 or -8
  // depending on its winding, hence the absolute value of the half. Nearly flat pieces stop here,
  // before Set has to build a hull from them.
  double area = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const b2Vec2& a = v[i];
    const b2Vec2& b = v[(i + 1) % v.size()];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  if (std::fabs(area / 2) < 1e3 * b2_epsilon) return false;
  out.Set(v.data(), static_cast<int32>(v.size()));
  return true;
}

// An entry that is not a number becomes NAN instead of being dropped, since dropping it would
// shift all later x and y values into the wrong pairs.
std::vector<double> numbersOf(const TableRef& t) {
  std::vector<double> out;
  if (!t) return out;
  for (auto& v : t->listPart()) out.push_back(v.isNumber() ? v.asNumber() : NAN);
  return out;
}

// Splits the outline into convex pieces, as a Box2D polygon must be convex, and adds one shape per
// usable piece. It fails only if no piece at all can be used.
bool addPolygonPieces(FixturePlan& plan, const std::vector<double>& flat, const char* what) {
  std::string err;
  auto pieces = detail::convexPieces(flat, &err);
  if (pieces.empty()) {
    logLine(std::string("physics: ") + what + " refused: " + err);
    return false;
  }
  for (auto& piece : pieces) {
    auto poly = std::make_unique<b2PolygonShape>();
    if (!makePolygon(piece, *poly)) continue;  // a sliver of a split: the rest still stands
    plan.shapes.push_back(std::move(poly));
  }
  if (plan.shapes.empty()) {
    logLine(std::string("physics: ") + what + " refused: the shape is too small for the physics scale");
    return false;
  }
  return true;
}

// Fills the plan from one parameter table. The first form found wins, in the order radius, shape,
// box, outline, and then the object's own box; a form that is found but refused ends with false
// and does not fall through to the next.
bool buildFixture(const DisplayObject& obj, const TableRef& p, FixturePlan& plan) {
  double density = p->num("density", 1), friction = p->num("friction", 0.3), bounce = p->num("bounce", 0.2);
  if (!finite(density) || !finite(friction) || !finite(bounce)) {
    logLine("physics: density, friction and bounce must be finite numbers");
    return false;
  }
  plan.def.density = static_cast<float>(std::max(0.0, density));
  plan.def.friction = static_cast<float>(std::max(0.0, friction));
  plan.def.restitution = static_cast<float>(std::max(0.0, bounce));
  plan.def.isSensor = p->flag("isSensor");
  if (auto f = p->sub("filter")) {
    double cat = f->num("categoryBits", 1), mask = f->num("maskBits", 0xFFFF), group = f->num("groupIndex", 0);
    // Written as a negated range test so that NAN, which fails every comparison, is refused too.
    // The check must come before the casts to 16 bits, which would otherwise lose the high bits.
    if (!(cat >= 0 && cat <= 0xFFFF && mask >= 0 && mask <= 0xFFFF && group >= -32768 && group <= 32767)) {
      logLine("physics: filter bits out of range (categoryBits and maskBits 0..65535, groupIndex -32768..32767)");
      return false;
    }
    plan.def.filter.categoryBits = static_cast<uint16>(cat);
    plan.def.filter.maskBits = static_cast<uint16>(mask);
    plan.def.filter.groupIndex = static_cast<int16>(group);
  }
  Value radius = p->get("radius");
  if (!radius.isNil()) {
    double r = radius.asNumber(NAN);
    if (!(finite(r) && r > 0)) {
      logLine("physics: circle refused: the radius must be a finite number above 0");
      return false;
    }
    auto c = std::make_unique<b2CircleShape>();
    c->m_radius = toM(r);
    if (!(c->m_radius > b2_linearSlop)) {
      logLine("physics: circle refused: the radius is smaller than the physics tolerance");
      return false;
    }
    plan.shapes.push_back(std::move(c));
    return true;
  }
  if (auto s = p->sub("shape")) return addPolygonPieces(plan, numbersOf(s), "shape");
  if (!p->get("shape").isNil()) {
    logLine("physics: shape refused: it must be a flat list of numbers");
    return false;
  }
  if (auto b = p->sub("box")) {
    double hw = b->num("halfWidth", NAN), hh = b->num("halfHeight", NAN);
    double cx = b->num("x", 0), cy = b->num("y", 0), ang = b->num("angle", 0) / kDegPerRad;
    if (!(finite(hw) && finite(hh) && hw > 0 && hh > 0 && finite(cx) && finite(cy) && finite(ang))) {
      logLine("physics: box refused: halfWidth and halfHeight must be finite numbers above 0");
      return false;
    }
    double c = std::cos(ang), sn = std::sin(ang);
    std::vector<double> flat;
    // Turns each corner about the box centre, then shifts it. With half sizes 10 and 5, an angle
    // of 90 degrees and the centre at 0, the corner (-10, -5) lands at (5, -10).
    for (auto [ux, uy] : {std::pair{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}}) {
      flat.push_back(cx + ux * c - uy * sn);
      flat.push_back(cy + ux * sn + uy * c);
    }
    return addPolygonPieces(plan, flat, "box");
  }
  if (auto o = p->sub("outline")) return addPolygonPieces(plan, numbersOf(o), "outline");
  // The object's own box, where it is drawn relative to its anchor point.
  double w = obj.width() * std::fabs(obj.xScale()), h = obj.height() * std::fabs(obj.yScale());
  // With anchorX 0 and a width of 100, cx is 50 and the box runs from 0 to 100; with anchorX 0.5
  // it runs from -50 to 50. Rotation is left out because the body's angle carries it. The size is
  // taken once, so later scaling of the object does not change the fixture.
  double cx = (0.5 - obj.anchorX()) * w, cy = (0.5 - obj.anchorY()) * h;
  std::vector<double> flat{cx - w / 2, cy - h / 2, cx + w / 2, cy - h / 2, cx + w / 2, cy + h / 2, cx - w / 2, cy + h / 2};
  return addPolygonPieces(plan, flat, "the object's box");
}

}  // namespace

// ---- world -----------------------------------------------------------------------------------

void start() {
  // Also resumes a paused world: one that exists is kept with its bodies, and only the pause ends.
  auto& w = W();
  ensureHooks();
  if (!w.world) {
    w.world = std::make_unique<b2World>(w.gravity);
    w.world->SetContactListener(&w.listener);
    b2BodyDef gd;
    // A default body definition is static, sits at the origin and has no fixtures, so the ground
    // never touches anything.
    w.ground = w.world->CreateBody(&gd);
  }
  w.paused = false;
}

void pause() {
  if (W().world) W().paused = true;
}

void stop() {
  auto& w = W();
  if (!w.world) return;
  if (w.world->IsLocked()) {  // not reachable from listeners, which run after the step
    logLine("physics.stop: ignored during the step");
    return;
  }
  // Works on a copy, because destroyNow erases from the map being walked; the copy also keeps the
  // records alive meanwhile. Going through destroyNow clears the objects' links and the joint
  // handles, which would otherwise point into the deleted world.
  auto bodies = w.bodies;
  for (auto& [id, rec] : bodies) destroyNow(rec);
  w.pendingDestroy.clear();
  w.contacts.clear();
  w.world.reset();
  w.ground = nullptr;
  w.paused = false;
}

bool isStarted() { return W().world != nullptr; }
bool isPaused() { return W().world && W().paused; }

void setGravity(double gx, double gy) {
  if (!finite(gx) || !finite(gy)) {
    logLine("physics.setGravity: needs finite numbers");
    return;
  }
  W().gravity = b2Vec2(static_cast<float>(gx), static_cast<float>(gy));
  if (W().world) {
    W().world->SetGravity(W().gravity);
    // Sleeping bodies are not simulated, so without waking them they would ignore the new gravity.
    for (b2Body* b = W().world->GetBodyList(); b; b = b->GetNext()) b->SetAwake(true);
  }
}

void getGravity(double& gx, double& gy) {
  gx = W().gravity.x;
  gy = W().gravity.y;
}

void setScale(double ppm) {
  if (!(finite(ppm) && ppm > 0)) {
    logLine("physics.setScale: the scale must be a finite number above 0");
    return;
  }
  // Existing bodies hold metres worked out with the old scale; a new one would make the same
  // metres mean other pixels and their objects would jump.
  if (!W().bodies.empty()) {
    logLine("physics.setScale: bodies exist already; the scale stays " + numberToText(W().scale));
    return;
  }
  W().scale = ppm;
}

double getScale() { return W().scale; }

// Checks everything and plans all fixtures before creating the body, so a refusal leaves nothing
// half made in the world. A bad fixture in a list is logged and skipped; the call fails only when
// none can be made.
bool addBody(const ObjRef& obj, const std::string& bodyType, const TableRef& params) {
  auto& w = W();
  if (!obj || !obj->isValid()) {
    logLine("physics.addBody: the object is missing or removed");
    return false;
  }
  if (!w.world) {
    logLine("physics.addBody: physics.start() has not been called");
    return false;
  }
  if (w.world->IsLocked()) {
    logLine("physics.addBody: bodies cannot be added during the step");
    return false;
  }
  if (recOf(*obj)) {
    logLine("physics.addBody: the object has a body already");
    return false;
  }
  b2BodyType type;
  if (!parseType(bodyType, type)) {
    logLine("physics.addBody: unknown body type '" + bodyType + "'");
    return false;
  }
  std::vector<TableRef> records;
  // No parameters means one empty table, which gives the object's own box with default values. A
  // table whose first entry is a table is read as a list of fixtures, anything else as a single
  // fixture.
  if (!params) records.push_back(Table::make());
  else if (params->length() > 0 && params->get(1).isTable())
    for (auto& v : params->listPart()) records.push_back(v.isTable() ? v.table() : nullptr);
  else records.push_back(params);

  std::vector<FixturePlan> plans(records.size());
  bool any = false;
  for (size_t i = 0; i < records.size(); ++i) {
    if (!records[i]) {
      logLine("physics.addBody: fixture " + std::to_string(i + 1) + " is not a table");
      continue;
    }
    if (buildFixture(*obj, records[i], plans[i])) any = true;
  }
  if (!any) {
    logLine("physics.addBody: no fixture could be made; the object has no body");
    return false;
  }
  double x = obj->x(), y = obj->y(), rot = obj->rotation();
  if (!finite(x) || !finite(y) || !finite(rot)) {
    logLine("physics.addBody: the object's position is not finite");
    return false;
  }
  auto rec = std::make_shared<BodyRec>();
  rec->id = w.nextId++;
  rec->obj = obj;
  b2BodyDef bd;
  bd.type = type;
  bd.position.Set(toM(x), toM(y));
  bd.angle = static_cast<float>(rot / kDegPerRad);
  bd.userData.pointer = reinterpret_cast<uintptr_t>(rec.get());
  rec->body = w.world->CreateBody(&bd);
  for (size_t i = 0; i < plans.size(); ++i)
    for (auto& shape : plans[i].shapes) {
      b2FixtureDef fd = plans[i].def;
      // CreateFixture clones the shape, so the plans may free theirs when this function returns.
      fd.shape = shape.get();
      // Numbered from 1 by parameter table, not by shape: if the second table splits into three
      // convex pieces, contacts of all three report element 2. Skipped tables keep their number.
      fd.userData.pointer = i + 1;
      rec->body->CreateFixture(&fd);
    }
  rec->objX = x;
  rec->objY = y;
  rec->objRot = rot;
  rec->bodyPos = rec->body->GetPosition();
  rec->bodyAngle = rec->body->GetAngle();
  w.bodies[rec->id] = rec;
  obj->physicsBody = rec;
  return true;
}

bool removeBody(const ObjRef& obj) {
  if (!obj) return false;
  auto rec = recOf(*obj);
  if (!rec || rec->dead) return false;
  // The link goes first, so the object counts as having no body even when the destruction itself
  // has to wait for the end of the step.
  obj->physicsBody.reset();
  destroyBody(rec);
  return true;
}

bool hasBody(const DisplayObject& obj) {
  auto rec = recOf(obj);
  return rec && !rec->dead && rec->body;
}

// Counts Box2D fixtures, so one concave shape split into three pieces counts as 3.
int fixtureCount(const DisplayObject& obj) {
  auto rec = recOf(obj);
  if (!rec || rec->dead || !rec->body) return 0;
  int n = 0;
  for (b2Fixture* f = rec->body->GetFixtureList(); f; f = f->GetNext()) ++n;
  return n;
}

int bodyCount() {
  int n = 0;
  for (auto& [id, rec] : W().bodies)
    if (!rec->dead) ++n;
  return n;
}

namespace {
// Gives null for a missing object, one without a body and one whose body awaits destruction. The
// functions below test it before their arguments, so a call without a body is silent while a
// non-finite number is logged.
b2Body* bodyOf(const ObjRef& obj) {
  if (!obj) return nullptr;
  auto rec = recOf(*obj);
  return rec && !rec->dead ? rec->body : nullptr;
}
bool finiteAll(std::initializer_list<double> l) {
  for (double d : l)
    if (!std::isfinite(d)) {
      logLine("physics: ignored a non-finite argument");
      return false;
    }
  return true;
}
}  // namespace

void setLinearVelocity(const ObjRef& obj, double vx, double vy) {
  if (b2Body* b = bodyOf(obj); b && finiteAll({vx, vy})) b->SetLinearVelocity(b2Vec2(toM(vx), toM(vy)));
}

bool getLinearVelocity(const ObjRef& obj, double& vx, double& vy) {
  b2Body* b = bodyOf(obj);
  if (!b) return false;
  vx = toPx(b->GetLinearVelocity().x);
  vy = toPx(b->GetLinearVelocity().y);
  return true;
}

void applyForce(const ObjRef& obj, double fx, double fy, double px, double py) {
  // The force goes to Box2D unconverted; only the point is turned from content pixels into metres.
  // It is a point in the world, not an offset from the body, so a force that does not pass through
  // the centre of mass also turns the body. The last argument wakes a sleeping body.
  if (b2Body* b = bodyOf(obj); b && finiteAll({fx, fy, px, py}))
    b->ApplyForce(b2Vec2(float(fx), float(fy)), b2Vec2(toM(px), toM(py)), true);
}

void applyLinearImpulse(const ObjRef& obj, double ix, double iy, double px, double py) {
  if (b2Body* b = bodyOf(obj); b && finiteAll({ix, iy, px, py}))
    b->ApplyLinearImpulse(b2Vec2(float(ix), float(iy)), b2Vec2(toM(px), toM(py)), true);
}

void applyTorque(const ObjRef& obj, double torque) {
  if (b2Body* b = bodyOf(obj); b && finiteAll({torque})) b->ApplyTorque(float(torque), true);
}

void applyAngularImpulse(const ObjRef& obj, double impulse) {
  if (b2Body* b = bodyOf(obj); b && finiteAll({impulse})) b->ApplyAngularImpulse(float(impulse), true);
}

double getMass(const ObjRef& obj) {
  b2Body* b = bodyOf(obj);
  return b ? b->GetMass() : 0;
}

double getAngularVelocity(const ObjRef& obj) {
  b2Body* b = bodyOf(obj);
  return b ? b->GetAngularVelocity() * kDegPerRad : 0;
}

void setAngularVelocity(const ObjRef& obj, double degPerSec) {
  if (b2Body* b = bodyOf(obj); b && finiteAll({degPerSec})) b->SetAngularVelocity(float(degPerSec / kDegPerRad));
}

// ---- touch joint -----------------------------------------------------------------------------

TouchJointRef newTouchJoint(const ObjRef& obj, double x, double y, double maxForce, double frequency,
                            double dampingRatio) {
  // Zero or negative force and frequency, and a negative damping ratio, select the defaults; a
  // damping ratio of 0 is kept as it is. For a body of mass 2 the default force limit is 2000.
  auto& w = W();
  b2Body* b = bodyOf(obj);
  if (!b || !w.world) {
    logLine("physics.newJoint: a touch joint needs an object with a body");
    return nullptr;
  }
  if (w.world->IsLocked() || !finiteAll({x, y, maxForce, frequency, dampingRatio})) return nullptr;
  b2MouseJointDef jd;
  jd.bodyA = w.ground;
  jd.bodyB = b;
  jd.target.Set(toM(x), toM(y));
  jd.maxForce = static_cast<float>(maxForce > 0 ? maxForce : 1000.0 * b->GetMass());
  // Turns frequency and damping ratio into the stiffness and damping that the joint takes. The
  // ground has no mass, so the mass of b alone counts.
  b2LinearStiffness(jd.stiffness, jd.damping, static_cast<float>(frequency > 0 ? frequency : 5),
                    static_cast<float>(dampingRatio >= 0 ? dampingRatio : 0.7), w.ground, b);
  auto j = std::make_shared<TouchJoint>();
  j->joint = static_cast<b2MouseJoint*>(w.world->CreateJoint(&jd));
  b->SetAwake(true);
  // The record keeps weak references so that destroyNow can clear the handle when the body goes.
  // Dropping the handle does not remove the joint; that takes removeJoint or the end of the body.
  recOf(*obj)->joints.push_back(j);
  return j;
}

void setTarget(const TouchJointRef& j, double x, double y) {
  if (!j || !j->joint || !finiteAll({x, y})) return;
  j->joint->SetTarget(b2Vec2(toM(x), toM(y)));
}

// Clearing the pointer after the joint is destroyed makes a second call, or a later setTarget, do
// nothing.
void removeJoint(const TouchJointRef& j) {
  if (!j || !j->joint || !W().world) return;
  if (W().world->IsLocked()) {
    logLine("physics: joints cannot be removed during the step");
    return;
  }
  W().world->DestroyJoint(j->joint);
  j->joint = nullptr;
}

bool jointActive(const TouchJointRef& j) { return j && j->joint; }

}  // namespace physics
}  // namespace engine
