// misc: alerts with button functions, the touch blocker, the focus-keeping touch handlers,
// the shake and the underline.
#include "mirn2/extras/misc.h"

#include <cmath>
#include <memory>

#include "engine/ui/alert.h"
#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "engine/physics/physics.h"
#include "engine/ui/transition.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/colors.h"
#include "mirn2/core/display/extended.h"
#include "mirn2/core/extensions/display.h"
#include "mirn2/core/extensions/math.h"
#include "mirn2/core/functions.h"
#include "mirn2/core/variables.h"
#include "mirn2/loadMIRN.h"
#include "mirn2/core/extensions/timer.h"

namespace mirn::misc {

using engine::Args;
using engine::Table;

namespace {

using engine::arg;

// Calls a method stored on obj (obj:name(rec)) when there is one.
void callMethod(const ObjRef& obj, const char* name, const TableRef& rec) {
  Value m = obj->get(name);
  if (m.isFunction()) m.call({Value(obj), Value(rec)});
}

// Installs fn as obj's touch handler: the `touch` field, registered as a table listener.
void setTouchHandler(const ObjRef& obj, std::function<Value(const TableRef&)> handler) {
  obj->set("touch", Value(engine::fn([h = std::move(handler)](const Args& a) {
             TableRef ev = arg(a, 1).table();
             if (!ev) ev = arg(a, 0).table();  // called as a plain function
             return ev ? h(ev) : Value(false);
           })));
  obj->addEventListener("touch", Value(obj));
}

// As setTouchHandler, for a handler given the object (held weakly: the handler lives on it) and
// the event's phase; a touch that comes after the object has gone is not taken.
void setObjectTouchHandler(const ObjRef& obj,
                           std::function<Value(const ObjRef&, const TableRef&, const std::string&)> handler) {
  std::weak_ptr<engine::DisplayObject> weak = obj;
  setTouchHandler(obj, [weak, h = std::move(handler)](const TableRef& ev) {
    auto o = weak.lock();
    if (!o) return Value(false);
    return h(o, ev, ev->str("phase"));
  });
}

struct TouchParams {
  Value listener, retval;
  bool toFront = false;
  double force = 10;
  bool fromCenter = true;
};
TouchParams readParams(const TableRef& p) {
  TouchParams t;
  if (!p) return t;
  t.listener = p->get("listener");
  t.retval = p->get("retval");
  t.toFront = p->flag("toFront");
  t.force = p->num("force", 10);
  Value fc = p->get("fromCenter");
  t.fromCenter = fc.isNil() || fc.truthy();
  return t;
}
// The listener's answer when it is true, else retval (false when none was given).
Value smartAnswer(const TouchParams& p, const ObjRef& obj, const TableRef& ev) {
  Value r;
  if (!p.listener.isNil()) r = p.listener.call({Value(obj), Value(ev)});
  if (r.truthy()) return r;
  return p.retval.isNil() ? Value(false) : p.retval;
}

bool ending(const std::string& phase) { return phase == "ended" || phase == "cancelled"; }

TableRef dragRecord(const ObjRef& obj, const TableRef& ev, bool withOffsets, double dx, double dy) {
  auto rec = Table::make({{"obj", Value(obj)},
                          {"phase", ev->get("phase")},
                          {"x", ev->get("x")},
                          {"y", ev->get("y")},
                          {"time", engine::nowMs()},
                          {"target", Value(obj)}});
  if (withOffsets) {
    rec->set("dx", dx);
    rec->set("dy", dy);
  }
  return rec;
}

void dragNotices(const ObjRef& obj, const TableRef& rec, bool dropped) {
  callMethod(obj, "onDragged", rec);
  if (dropped) callMethod(obj, "onDropped", rec);
  post("onDragged", rec);
  if (dropped) post("onDropped", rec);
}

void takeFocus(const ObjRef& obj, const TableRef& ev, bool toFront) {
  engine::setFocus(obj, static_cast<int>(ev->num("id", 1)));
  obj->set("isFocus", true);
  if (toFront) obj->toFront();
}
void releaseFocus(const ObjRef& obj, const TableRef& ev) {
  obj->set("isFocus", false);
  engine::setFocus(nullptr, static_cast<int>(ev->num("id", 1)));
}

// The easing of the shake: the tween's change is zero, so only this offset moves the object.
Value shakeEasing(double amplitude) {
  return Value(engine::fn([amplitude](const Args& a) {
    double t = arg(a, 0).asNumber(), d = arg(a, 1).asNumber(), start = arg(a, 2).asNumber();
    double s = (d > 0 ? (1 - t / d) : 0) * amplitude + 1;
    long long hi = static_cast<long long>(std::floor(s));
    double r = static_cast<double>(math::randomInt(1, hi < 1 ? 1 : hi));
    return start + r - s / 2;
  }));
}

}  // namespace

// ---- alerts --------------------------------------------------------------------------------

Value easyAlert(const std::string& title, const std::string& msg, const std::vector<AlertButton>& buttons) {
  std::vector<AlertButton> list = buttons.empty() ? std::vector<AlertButton>{{"OK", nullptr}} : buttons;
  std::vector<std::string> labels;
  std::vector<std::function<void()>> actions;
  for (auto& b : list) {
    labels.push_back(b.label);
    actions.push_back(b.action);
  }
  auto a = engine::alert::showAlert(title, msg, labels, Value(engine::fn([actions](const Args& args) {
                                      TableRef ev = arg(args, 0).table();
                                      if (!ev || ev->str("action") != "clicked") return;
                                      int i = static_cast<int>(ev->num("index"));
                                      if (i >= 1 && i <= static_cast<int>(actions.size()) && actions[i - 1])
                                        actions[i - 1]();
                                    })));
  return engine::alert::handleValue(a);
}

Value easyAlert(const std::string& title, const std::string& msg, const TableRef& buttons) {
  std::vector<AlertButton> list;
  if (buttons) {
    for (const Value& entry : buttons->listPart()) {
      AlertButton b;
      if (entry.isTable()) {
        b.label = entry.get(1).isString() ? entry.get(1).asString() : entry.get(1).toString();
        Value f = entry.get(2);
        if (f.isFunction()) b.action = [f] { f.call(); };
        else if (!f.isNil()) engine::logLine("easyAlert: the action of button '" + b.label + "' is not a function");
      } else {
        engine::logLine(std::string("easyAlert: a button must be a {label, function} pair, got a ") + entry.typeName());
        b.label = entry.toString();
      }
      list.push_back(std::move(b));
    }
  }
  return easyAlert(title, msg, list);
}

// ---- touch blocker -------------------------------------------------------------------------

namespace {
struct Blocker {
  std::weak_ptr<engine::DisplayObject> obj;
  engine::TimerRef timer;
};
}  // namespace

ObjRef blockTouchesForDuration(double duration, bool subtle) {
  auto obj = display::newRect(engine::stage(), centerX, centerY,
                              Table::make({{"w", fullw},
                                           {"h", fullh},
                                           {"fill", Value(_K_)},
                                           {"isHitTestable", true},
                                           {"alpha", 0}}));
  if (!obj) return nullptr;
  engine::transition::to(Value(obj), Table::make({{"alpha", subtle ? 0.0 : 0.5}, {"time", 350}}));

  auto st = std::make_shared<Blocker>();
  st->obj = obj;
  setTouchHandler(obj, [](const TableRef&) { return Value(true); });
  // Taps are touches too on this engine: without this a tap listener beneath would fire.
  obj->set("tap", Value(engine::fn([] { return true; })));
  obj->addEventListener("tap", Value(obj));

  obj->set("stopBlocking", Value(engine::fn([st] {
             auto o = st->obj.lock();
             if (!o || !o->isValid()) return;
             if (st->timer) mirn::timer::cancel(st->timer);
             st->timer.reset();
             o->set("myTimer", Value());
             auto done = engine::fn([st] {
               auto b = st->obj.lock();
               if (!b || !b->isValid()) return;
               b->removeEventListener("touch", Value(b));
               b->removeEventListener("tap", Value(b));
               engine::removeObject(b);
             });
             engine::transition::to(Value(o), Table::make({{"alpha", 0}, {"time", 250}, {"onComplete", Value(done)}}));
           })));
  obj->set("timer", Value(engine::fn([st] {
             auto o = st->obj.lock();
             if (!o || !o->isValid()) return;
             st->timer.reset();
             o->set("myTimer", Value());
             Value stop = o->get("stopBlocking");
             if (stop.isFunction()) stop.call({Value(o)});
           })));
  st->timer = mirn::timer::performWithDelay(duration, Value(obj), 1);
  if (st->timer) obj->set("myTimer", Value(Table::make({{"delay", duration}})));
  return obj;
}

void stopBlocking(const ObjRef& blocker) {
  if (!blocker || !blocker->isValid()) return;
  Value stop = blocker->get("stopBlocking");
  if (stop.isFunction()) stop.call({Value(blocker)});
}

// ---- touch handlers ------------------------------------------------------------------------

void addSmartTouch(const ObjRef& obj, const TableRef& params) {
  if (!obj) return engine::logLine("addSmartTouch: no object");
  TouchParams p = readParams(params);
  setObjectTouchHandler(obj, [p](const ObjRef& o, const TableRef& ev, const std::string& phase) {
    if (phase == "began") {
      takeFocus(o, ev, p.toFront);
    } else if (o->get("isFocus").truthy()) {
      ev->set("inBounds", display::pointInRect(ev->num("x"), ev->num("y"), o));
      if (ending(phase)) releaseFocus(o, ev);
    }
    return smartAnswer(p, o, ev);
  });
}

void addSmartDrag(const ObjRef& obj, const TableRef& params) {
  if (!obj) return engine::logLine("addSmartDrag: no object");
  TouchParams p = readParams(params);
  setObjectTouchHandler(obj, [p](const ObjRef& o, const TableRef& ev, const std::string& phase) {
    if (phase == "began") {
      takeFocus(o, ev, false);
      o->set("_x0", o->x());
      o->set("_y0", o->y());
      if (p.toFront) o->toFront();
      dragNotices(o, dragRecord(o, ev, true, 0, 0), false);
    } else if (o->get("isFocus").truthy()) {
      double dx = ev->num("x") - ev->num("xStart"), dy = ev->num("y") - ev->num("yStart");
      o->setPosition(o->get("_x0").asNumber() + dx, o->get("_y0").asNumber() + dy);
      ev->set("dx", dx);
      ev->set("dy", dy);
      if (ending(phase)) {
        releaseFocus(o, ev);
        dragNotices(o, dragRecord(o, ev, true, dx, dy), true);
      } else if (phase == "moved") {
        dragNotices(o, dragRecord(o, ev, true, dx, dy), false);
      }
    }
    return smartAnswer(p, o, ev);
  });
}

void addPhysicsDrag(const ObjRef& obj, const TableRef& params) {
  if (!obj) return engine::logLine("addPhysicsDrag: no object");
  TouchParams p = readParams(params);
  auto joint = std::make_shared<engine::physics::TouchJointRef>();
  setObjectTouchHandler(obj, [p, joint](const ObjRef& o, const TableRef& ev, const std::string& phase) {
    if (phase == "began") {
      o->set("isFocus", true);
      double jx = p.fromCenter ? o->x() : ev->num("x"), jy = p.fromCenter ? o->y() : ev->num("y");
      if (*joint) engine::physics::removeJoint(*joint);
      *joint = engine::physics::newTouchJoint(o, jx, jy, p.force);
      o->set("tempJoint", *joint ? Value(Table::make({{"maxForce", p.force}})) : Value());
      engine::setFocus(o, static_cast<int>(ev->num("id", 1)));
      o->set("_x0", o->x());
      o->set("_y0", o->y());
      if (p.toFront) o->toFront();
      dragNotices(o, dragRecord(o, ev, false, 0, 0), false);
    } else if (o->get("isFocus").truthy()) {
      if (phase == "moved") {
        if (*joint) engine::physics::setTarget(*joint, ev->num("x"), ev->num("y"));
        dragNotices(o, dragRecord(o, ev, false, 0, 0), false);
      } else if (ending(phase)) {
        releaseFocus(o, ev);
        if (*joint) engine::physics::removeJoint(*joint);
        joint->reset();
        o->set("tempJoint", Value());
        dragNotices(o, dragRecord(o, ev, false, 0, 0), true);
      }
    }
    if (!p.listener.isNil()) return p.listener.call({Value(o), Value(ev)});
    return p.retval.isNil() ? Value(false) : p.retval;
  });
}

// ---- shake and underline ---------------------------------------------------------------------

void easyShake(ObjRef obj, double amplitude, double time, std::optional<double> delay, const Value& onComplete2) {
  if (!obj) obj = engine::stage();
  if (!obj->isValid()) return engine::logLine("easyShake: the object has been removed");
  if (obj->get("_shakeX0").isNil()) {
    obj->set("_shakeX0", obj->x());
    obj->set("_shakeY0", obj->y());
  }
  std::weak_ptr<engine::DisplayObject> weak = obj;
  auto done = engine::fn([weak, onComplete2] {
    auto o = weak.lock();
    if (!o || !o->isValid()) return;
    o->setPosition(o->get("_shakeX0").asNumber(), o->get("_shakeY0").asNumber());
    if (onComplete2.isFunction()) onComplete2.call();
  });
  auto params = Table::make({{"x", obj->x()},
                             {"y", obj->y()},
                             {"time", time},
                             {"transition", shakeEasing(amplitude)},
                             {"onComplete", Value(done)}});
  if (delay) params->set("delay", *delay);
  engine::transition::to(Value(obj), params);
}

ObjRef easyUnderline(const ObjRef& obj, const TableRef& color, double strokeWidth, double extraWidth,
                     double yOffset) {
  if (!obj || !obj->isValid()) {
    engine::logLine("easyUnderline: no object");
    return nullptr;
  }
  double len = obj->contentWidth() + extraWidth;
  double y = obj->y() + obj->contentHeight() / 2 + strokeWidth + yOffset;
  auto line = engine::newLine(obj->parent(), obj->x() - len / 2, y, obj->x() + len / 2, y);
  engine::Color c{1, 1, 1, 1};
  if (color && !engine::colorFromValue(Value(color), c)) engine::logLine("easyUnderline: unusable colour");
  line->setStrokeColor(c);
  line->setStrokeWidth(strokeWidth);
  return line;
}

// ---- the module ----------------------------------------------------------------------------

TableRef moduleTable() {
  auto t = Table::make();
  using TableAlert = Value (*)(const std::string&, const std::string&, const TableRef&);
  bind::add(t, {
      {"easyAlert", bind::fn(static_cast<TableAlert>(easyAlert))},
      {"blockTouchesForDuration", bind::fn(blockTouchesForDuration, kBlockDuration, false)},
      {"addSmartTouch", bind::fn(addSmartTouch)},
      {"addSmartDrag", bind::fn(addSmartDrag)},
      {"addPhysicsDrag", bind::fn(addPhysicsDrag)},
      // The delay is taken only as a number.
      {"easyShake", bind::fn([](const ObjRef& obj, double amplitude, double time, bind::NumberOnly delay,
                                const Value& onComplete2) { easyShake(obj, amplitude, time, delay, onComplete2); },
                             kShakeAmplitude, kShakeTime, bind::NumberOnly(), Value())},
      {"easyUnderline", bind::fn(easyUnderline, kUnderlineWidth, 0.0, 0.0)},
  });
  detail::addBuilders(t);
  return t;
}

namespace {
const bool reg = engine::registerModule("mirn2/extras/misc", [] {
  TableRef t = moduleTable();
  kit()->set("misc", Value(t));
  return Value(t);
});
}  // namespace

}  // namespace mirn::misc
