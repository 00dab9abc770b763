// The camera: a world group scrolled after a tracked object in five modes.
#include "mirn2/extras/easyCamera.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/ui/transition.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"

namespace mirn::camera {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;
using Weak = std::weak_ptr<engine::DisplayObject>;

namespace {

// The content centre and visible size, taken once (later changes of orientation do not count).
struct Screen {
  double cx, cy, fw, fh;
};
const Screen& screenAtLoad() {
  static const Screen s{centerX, centerY, fullw, fullh};
  return s;
}

enum class Mode { Tracking, Delayed, LooseRectangle, LooseCircle, Transitioning };

struct Camera {
  Mode mode;
  Weak obj, world;
  bool lockX = false, lockY = false;
  double refX = 0, refY = 0;
  Value finalize;  // the world's removal handler
  bool running = true;
  std::vector<Weak> debugCircles;
};

bool live(const ObjRef& o) { return o && o->isValid(); }

void stopCamera(const std::shared_ptr<Camera>& cam) {
  if (!cam->running) return;
  cam->running = false;
  ObjRef world = cam->world.lock();
  if (!world) return;
  // The tracking mode tidies up only while the world is live; the others always unregister
  // and keep their step stored in the world.
  if (cam->mode == Mode::Tracking && !world->isValid()) return;
  ignore("enterFrame", Value(world));
  world->removeEventListener("finalize", cam->finalize);
  world->fields()->set("__camera", Value());
  if (cam->mode == Mode::Tracking) world->fields()->set("enterFrame", Value());
}

// The screen position of obj (its position through its parent's transform).
void screenPosition(const engine::DisplayObject& obj, double& sx, double& sy) {
  sx = obj.x();
  sy = obj.y();
  if (auto p = obj.parent()) p->localToContent(obj.x(), obj.y(), sx, sy);
}

// Starts a camera: refuses dead objects and a world that has one; the reference from
// `centered`; the removal handler; `stopCamera` on the tracked object.
std::shared_ptr<Camera> begin(Mode mode, const ObjRef& obj, const ObjRef& world, bool lockX, bool lockY,
                              bool centered) {
  if (!live(obj) || !live(world)) return nullptr;
  if (world->get("__camera").truthy()) {
    engine::logLine("camera: this world follows a camera already; stop it before starting another");
    return nullptr;
  }
  auto cam = std::make_shared<Camera>();
  cam->mode = mode;
  cam->obj = obj;
  cam->world = world;
  cam->lockX = lockX;
  cam->lockY = lockY;
  const Screen& s = screenAtLoad();
  cam->refX = centered && !lockX ? s.cx : obj->x();
  cam->refY = centered && !lockY ? s.cy : obj->y();
  std::weak_ptr<Camera> wc = cam;
  cam->finalize = Value(engine::fn([wc] {
    if (auto c = wc.lock()) {
      c->running = false;
      if (auto w = c->world.lock()) {
        ignore("enterFrame", Value(w));
        w->fields()->set("enterFrame", Value());
        w->fields()->set("__camera", Value());
      }
    }
  }));
  world->addEventListener("finalize", cam->finalize);
  world->set("__camera", true);
  obj->set("stopCamera", Value(bind::fn([cam] { stopCamera(cam); })));
  return cam;
}

// Installs step as the world's per-frame step. It runs while both objects live; once the
// tracked object is gone the camera stops.
void run(const std::shared_ptr<Camera>& cam, std::function<void(engine::DisplayObject& obj, engine::DisplayObject& world)> step) {
  ObjRef world = cam->world.lock();
  // The step holds the camera (the world's field, then the camera's weak handles: no ring).
  world->set("enterFrame", Value(engine::fn([c = cam, step = std::move(step)] {
               if (!c->running) return;
               ObjRef o = c->obj.lock(), w = c->world.lock();
               if (!live(w)) return;
               if (!live(o)) {
                 stopCamera(c);
                 return;
               }
               step(*o, *w);
             })));
  listen("enterFrame", Value(world));
}

// dx, dy of the object from the reference (0 on a locked axis).
void offset(const Camera& c, const engine::DisplayObject& o, double& dx, double& dy) {
  dx = c.lockX ? 0 : o.x() - c.refX;
  dy = c.lockY ? 0 : o.y() - c.refY;
}

void glide(const ObjRef& world, double toX, double toY, double time, const Value& easing, Value onComplete) {
  auto p = Table::make({{"x", toX}, {"y", toY}, {"time", time}});
  if (!easing.isNil()) p->set("transition", easing);
  if (!onComplete.isNil()) p->set("onComplete", std::move(onComplete));
  engine::transition::to(Value(world), p);
}

}  // namespace

void tracking(const ObjRef& obj, const ObjRef& world, const TrackingParams& p) {
  auto cam = begin(Mode::Tracking, obj, world, p.lockX, p.lockY, p.centered);
  if (!cam) return;
  if (!p.centered) {
    if (p.lx) cam->refX = *p.lx;
    if (p.ly) cam->refY = *p.ly;
  }
  Camera* c = cam.get();  // the step is held with the camera
  bool whole = p.disableSubPixel;
  run(cam, [c, whole](engine::DisplayObject& o, engine::DisplayObject& w) {
    double dx, dy;
    offset(*c, o, dx, dy);
    if (whole) {
      dx = mirn::round(dx);
      dy = mirn::round(dy);
    }
    if (dx == 0 && dy == 0) return;
    w.translate(-dx, -dy);
    c->refX = o.x();
    c->refY = o.y();
  });
}

void delayedTracking(const ObjRef& obj, const ObjRef& world, const DelayedParams& p) {
  auto cam = begin(Mode::Delayed, obj, world, p.lockX, p.lockY, p.centered);
  if (!cam) return;
  std::weak_ptr<Camera> wc = cam;
  world->set("cameraMoving", false);
  run(cam, [wc](engine::DisplayObject& o, engine::DisplayObject& w) {
    auto c = wc.lock();
    if (!c || w.get("cameraMoving").truthy()) return;
    double dx, dy;
    offset(*c, o, dx, dy);
    if (dx == 0 && dy == 0) return;
    w.set("cameraMoving", true);
    double nx = o.x(), ny = o.y();
    glide(w.shared_from_this(), w.x() - dx, w.y() - dy, 1000, Value(),
          Value(engine::fn([wc, nx, ny](const Args& a) {
            if (auto cc = wc.lock()) {
              cc->refX = nx;
              cc->refY = ny;
            }
            if (Value t = engine::arg(a, 0); t.isObject()) t.obj()->set("cameraMoving", false);
          })));
  });
}

void trackingLooseRectangle(const ObjRef& obj, const ObjRef& world, const LooseRectangleParams& p) {
  auto cam = begin(Mode::LooseRectangle, obj, world, false, false, false);
  if (!cam) return;
  const Screen& s = screenAtLoad();
  double b = p.boundarySize, minDelta = p.minDelta;
  double left = s.cx - s.fw / 2 + b, right = s.cx + s.fw / 2 - b;
  double top = s.cy - s.fh / 2 + b, bottom = s.cy + s.fh / 2 - b;
  // The share of the movement followed on one axis: 0 inside, growing with the overshoot.
  auto factor = [b, minDelta](double v, double lo, double hi) {
    double over = v <= lo ? lo - v : v >= hi ? v - hi : -1;
    if (over < 0) return 0.0;
    return b > 0 ? std::min(1.0, over / b + minDelta) : 1.0;
  };
  Camera* c = cam.get();
  run(cam, [=](engine::DisplayObject& o, engine::DisplayObject& w) {
    double sx, sy, dx, dy;
    screenPosition(o, sx, sy);
    offset(*c, o, dx, dy);
    if (sx > left && sx < right && sy > top && sy < bottom) {
      c->refX = o.x();
      c->refY = o.y();
      return;
    }
    w.translate(-dx * factor(sx, left, right), -dy * factor(sy, top, bottom));
    c->refX = o.x();
    c->refY = o.y();
  });
}

void trackingLooseCircle(const ObjRef& obj, const ObjRef& world, const LooseCircleParams& p) {
  auto cam = begin(Mode::LooseCircle, obj, world, false, false, false);
  if (!cam) return;
  const Screen& s = screenAtLoad();
  double dead = p.deadRadius, buffer = p.bufferSize;
  if (p.debugEn) {
    auto ring = [&](double r, engine::Color col) {
      auto circle = engine::newCircle(engine::stage(), s.cx, s.cy, r);
      circle->setFill({});
      circle->setStrokeColor(col);
      circle->setStrokeWidth(2);
      cam->debugCircles.push_back(circle);
    };
    ring(dead, {0, 1, 1, 1});
    if (buffer > 0) ring(dead + buffer, {1, 0, 0, 1});
  }
  std::weak_ptr<Camera> wc = cam;
  obj->set("destroyCamera", Value(bind::fn([wc] {
             auto c = wc.lock();
             if (!c) return;
             for (auto& d : c->debugCircles)
               if (auto o = d.lock(); live(o)) engine::removeObject(o);
             c->debugCircles.clear();
             stopCamera(c);
           })));
  Camera* c = cam.get();
  run(cam, [=](engine::DisplayObject& o, engine::DisplayObject& w) {
    for (auto& d : c->debugCircles)
      if (auto circle = d.lock(); live(circle)) circle->toFront();
    double sx, sy, dx, dy;
    screenPosition(o, sx, sy);
    offset(*c, o, dx, dy);
    double d = std::hypot(sx - s.cx, sy - s.cy);
    if (d > dead) {
      double f = buffer == 0 ? 1 : std::min(d - dead, buffer) / buffer;
      w.translate(-dx * f, -dy * f);
    }
    c->refX = o.x();
    c->refY = o.y();
  });
}

void transitioning(const ObjRef& obj, const ObjRef& world, const TransitioningParams& p) {
  auto cam = begin(Mode::Transitioning, obj, world, p.lockX, p.lockY, p.centered);
  if (!cam) return;
  double time = p.time;
  Value easing = p.easing;
  std::weak_ptr<Camera> wc = cam;
  // The camera is kept by the tracked object's stopCamera; updateCamera only looks it up.
  obj->set("updateCamera", Value(bind::fn([wc, time, easing] {
             auto c = wc.lock();
             if (!c || !c->running) return;
             ObjRef o = c->obj.lock(), w = c->world.lock();
             if (!live(o) || !live(w)) return;
             double dx, dy;
             offset(*c, *o, dx, dy);
             glide(w, w->x() - dx, w->y() - dy, time, easing, Value());
             c->refX = o->x();
             c->refY = o->y();
           })));
  listen("enterFrame", Value(world));  // the world is registered like every mode's, with no step of its own
}

bool stop(const ObjRef& obj) {
  if (!obj) return false;
  Value s = obj->get("stopCamera");
  if (!s.isFunction()) return false;
  s.call({Value(obj)});
  return true;
}

bool hasCamera(const ObjRef& world) { return world && world->get("__camera").truthy(); }

namespace {
bool flagOf(const TableRef& p, const char* k) { return p && p->flag(k); }
double numOf(const TableRef& p, const char* k, double def) {
  return p && p->get(k).isNumber() ? p->num(k) : def;
}
}  // namespace

// The parameter tables by name: a flag is its truth, a number counts only when it is one.
void readParams(const TableRef& p, TrackingParams& q) {
  q = {flagOf(p, "lockX"), flagOf(p, "lockY"), flagOf(p, "centered"), std::nullopt, std::nullopt,
       flagOf(p, "disableSubPixel")};
  if (p && p->get("lx").isNumber()) q.lx = p->num("lx");
  if (p && p->get("ly").isNumber()) q.ly = p->num("ly");
}
void readParams(const TableRef& p, DelayedParams& q) { q = {flagOf(p, "lockX"), flagOf(p, "lockY"), flagOf(p, "centered")}; }
void readParams(const TableRef& p, LooseRectangleParams& q) {
  q = {numOf(p, "boundarySize", q.boundarySize), numOf(p, "minDelta", q.minDelta)};
}
void readParams(const TableRef& p, LooseCircleParams& q) {
  q = {numOf(p, "deadRadius", q.deadRadius), numOf(p, "bufferSize", q.bufferSize), flagOf(p, "debugEn")};
}
void readParams(const TableRef& p, TransitioningParams& q) {
  q = {flagOf(p, "lockX"), flagOf(p, "lockY"), flagOf(p, "centered"), numOf(p, "time", q.time),
       p ? p->get("easing") : Value()};
}

TableRef moduleTable() {
  auto t = Table::make();
  // The tracked object, the world, then the parameter table. By name a camera is stopped with
  // its object's stopCamera; C++ only: stop and hasCamera, the same asked from outside.
  bind::add(t, {
      {"tracking", bind::fn(tracking)},
      {"delayedTracking", bind::fn(delayedTracking)},
      {"trackingLooseRectangle", bind::fn(trackingLooseRectangle)},
      {"trackingLooseCircle", bind::fn(trackingLooseCircle)},
      {"transitioning", bind::fn(transitioning)},
  });
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/easyCamera", [] {
  screenAtLoad();
  TableRef t = moduleTable();
  kit()->set("camera", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::camera
