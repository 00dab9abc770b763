// Button effects: tween recipes over engine transitions, and the pinch-zoom-drag handler whose
// drag flag all objects share.
#include "mirn2/core/interfaces/effects.h"

#include "mirn2/core/bind.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "engine/ui/input.h"
#include "engine/ui/transition.h"
#include "mirn2/core/extensions/display.h"

namespace mirn::ifc {

using engine::Args;
using engine::arg;
using engine::Table;

namespace {

// One instance serves all objects: the drag threshold and the current dragger are common to every
// pinch-zoom-drag target.
struct EffectsState {
  double minDragDist = kMinDragDist;
  // The drag flag: the object that started the drag. A removed object no longer holds it, so
  // removing an object mid-drag cannot leave every other object's second finger ignored.
  std::weak_ptr<engine::DisplayObject> dragger;
};
EffectsState& S() {
  static EffectsState s;
  return s;
}

// The label is an object of its own, held in the button's `label` field, so effects that should
// carry it must tween it separately. A missing or already removed label gives null.
ObjRef labelOf(const ObjRef& obj) {
  Value l = obj->get("label");
  return l.isObject() && l.obj()->isValid() ? l.obj() : nullptr;
}

double num(const TableRef& p, const char* key, double dflt) { return p ? p->num(key, dflt) : dflt; }
Value val(const TableRef& p, const char* key) { return p ? p->get(key) : Value(); }
Value easingOr(const Value& e, const char* dflt) { return e.isNil() ? Value(dflt) : e; }

// Writes the timing into `props` itself, so each call needs a table of its own; sharing one
// between two tweens would overwrite the first one's settings. A nil onComplete leaves the key
// out.
void tween(const ObjRef& o, TableRef props, double delay, double time, const Value& easing, const Value& onComplete) {
  props->set("delay", delay);
  props->set("time", time);
  props->set("transition", easing);
  if (!onComplete.isNil()) props->set("onComplete", onComplete);
  engine::transition::to(Value(o), props);
}

TableRef scales(double sx, double sy) { return Table::make({{"xScale", sx}, {"yScale", sy}}); }

// Three chained scale steps, each starting when the previous one ends.
struct Step {
  double sx, sy, delay, time;
  Value easing;
};
// Starts step `i` and hands the next one over as its completion callback. With three steps, calls
// 0 and 1 pass a callback and call 2 passes nil, which ends the chain. The validity test is
// repeated on every call because the object may be removed between steps. The closure copies the
// step list, so the caller's vector may go out of scope.
void chain(const ObjRef& o, std::vector<Step> steps, size_t i = 0) {
  if (i >= steps.size() || !o->isValid()) return;
  const Step s = steps[i];
  Value next = Value(engine::fn([o, steps, i] { chain(o, steps, i + 1); }));
  tween(o, scales(s.sx, s.sy), s.delay, s.time, s.easing, i + 1 < steps.size() ? next : Value());
}

double distance(const TableRef& a, const TableRef& b) {
  return std::hypot(a->num("x") - b->num("x"), a->num("y") - b->num("y"));
}

// Another recorded touch than id (the first in the record's order).
TableRef otherTouch(const TableRef& record, const Value& id) {
  TableRef out;
  if (!record) return out;
  // The visit goes on over the remaining entries after a match, so `!out` is what keeps the first
  // one.
  record->each([&](const Value& k, const Value& v) {
    if (!out && k != id && v.isTable()) out = v.table();
  });
  return out;
}

}  // namespace

// The object's present place, turn and scale are the goal of the flight: it jumps to the offset
// start and tweens back. It must therefore stand at its rest place when this is called.
void easyFlyIn(const ObjRef& obj, const TableRef& p) {
  if (!obj || !obj->isValid()) return;
  double sox = num(p, "sox", 0), soy = num(p, "soy", 0), sdr = num(p, "sdr", 0), sdsx = num(p, "sdsx", 1),
         sdsy = num(p, "sdsy", 1), delay = num(p, "delay", 0), time = num(p, "time", 250);
  Value easing = easingOr(val(p, "myEasing"), "outBack");
  auto fly = [&](const ObjRef& o, const Value& done) {
    double x = o->x(), y = o->y(), r = o->rotation(), sx = o->xScale(), sy = o->yScale();
    // Offsets are added to place and rotation but multiply the scale. At x 300 with sox -400 the
    // flight starts at -100 and ends at 300; a scale of 2 with sdsx 0.5 starts at 1.
    o->setPosition(x + sox, y + soy);
    o->setXScale(sx * sdsx);
    o->setYScale(sy * sdsy);
    o->setRotation(r + sdr);
    tween(o, Table::make({{"x", x}, {"y", y}, {"rotation", r}, {"xScale", sx}, {"yScale", sy}}), delay, time, easing,
          done);
  };
  fly(obj, val(p, "onComplete"));
  // The label flies by the same offsets from its own rest values, and has a completion callback of
  // its own.
  if (auto l = labelOf(obj)) fly(l, val(p, "onCompleteLabel"));
}

// The end point is worked out once, at the call: x 300 with eox 500 flies to 800. Absent offsets
// are 0 and leave that property where it is.
void easyFlyOut(const ObjRef& obj, const TableRef& p) {
  if (!obj || !obj->isValid()) return;
  // The end scale deltas (edsx, edsy) are read by callers' records but not animated.
  tween(obj,
        Table::make({{"x", obj->x() + num(p, "eox", 0)}, {"y", obj->y() + num(p, "eoy", 0)},
                     {"rotation", obj->rotation() + num(p, "edr", 0)}}),
        num(p, "delay", 0), num(p, "time", 250), easingOr(val(p, "myEasing"), "outBack"), val(p, "onComplete"));
}

void easySqueeze(const ObjRef& obj, double xs1, double ys1, double xs2, double ys2, double delay, double t1, double t2,
                 double t3, const Value& e1In, const Value& e2In, const Value& e3In) {
  if (!obj || !obj->isValid()) return;
  // Only the first easing has a fixed default; the other two fall back to whatever the first one
  // resolved to.
  Value e1 = easingOr(e1In, "outBack"), e2 = e2In.isNil() ? e1 : e2In, e3 = e3In.isNil() ? e1 : e3In;
  auto run = [&](const ObjRef& o) {
    // The last step returns to the scale the object has now, read before the first tween starts.
    // The label goes through `run` too, so it returns to its own scale rather than the button's.
    // The delay applies to the first step alone.
    chain(o, {{xs1, ys1, delay, t1, e3}, {xs2, ys2, 0, t2, e2}, {o->xScale(), o->yScale(), 0, t3, e1}});
  };
  run(obj);
  if (auto l = labelOf(obj)) run(l);
}

void easyInflate(const ObjRef& obj, double xs1, double ys1, double xs2, double ys2, double xs3, double ys3,
                 double delay, double t1, double t2, double t3, const Value& e1In, const Value& e2In,
                 const Value& e3In) {
  if (!obj || !obj->isValid()) return;
  Value e1 = easingOr(e1In, "outBack"), e2 = e2In.isNil() ? e1 : e2In, e3 = e3In.isNil() ? e1 : e3In;
  // The first scale is set at once, without a tween. The steps then go to the second scale, to the
  // third and back to the second, so the object rests at xs2, ys2 and not at the scale it had
  // before.
  obj->setXScale(xs1);
  obj->setYScale(ys1);
  std::vector<Step> steps = {{xs2, ys2, delay, t1, e3}, {xs3, ys3, 0, t2, e2}, {xs2, ys2, 0, t3, e1}};
  chain(obj, steps);
  if (auto l = labelOf(obj)) chain(l, steps);
}

// `to` is an absolute scale for both axes, not a factor: an object at scale 2 shrunk to 0.9 ends
// at 0.9. The label gets the same value in a tween of its own.
void doShrink(const ObjRef& obj, double to) {
  if (!obj || !obj->isValid()) return;
  tween(obj, scales(to, to), 0, 50, Value("linear"), Value());
  if (auto l = labelOf(obj)) tween(l, scales(to, to), 0, 50, Value("linear"), Value());
}

// The counterpart of doShrink, slower and with a bounce. It does not remember the scale before the
// shrink; `to` decides where both objects end.
void doGrow(const ObjRef& obj, double to) {
  if (!obj || !obj->isValid()) return;
  tween(obj, scales(to, to), 0, 250, Value("outBounce"), Value());
  if (auto l = labelOf(obj)) tween(l, scales(to, to), 0, 250, Value("outBounce"), Value());
}

void easyFlip(const ObjRef& obj, const TableRef& p) {
  if (!obj || !obj->isValid()) return;
  // The default start of -1 shows the object mirrored; on the way to 1 the width passes through
  // zero, which makes the turn. The end scale is 1 on both axes whatever it was before.
  obj->setXScale(num(p, "sxs", -1));
  obj->setYScale(num(p, "sys", 1));
  tween(obj, scales(1, 1), num(p, "delay", 0), num(p, "time", 250), easingOr(val(p, "myEasing"), "linear"), Value());
}

void pulse(const ObjRef& obj, const TableRef& p) {
  if (!obj || !obj->isValid()) return;
  double scale = num(p, "scale", 1.5), delay = num(p, "delay", 0), time = num(p, "time", 500);
  Value done = val(p, "onComplete");
  tween(obj, scales(scale, scale), delay, time, easingOr(val(p, "easing1"), "inOutQuad"), done);
  // Both tweens are queued at once, and the second waits until the first is over: with delay 100
  // and time 500 the growth runs from 100 to 600 and the return from 600 to 1100. The object ends
  // at scale 1.
  tween(obj, scales(1, 1), delay + time, time, easingOr(val(p, "easing2"), "inOutQuad"), done);
}

// True while any object is being dragged, not just the one asking. The dragger's own isDragging
// field must agree with the shared pointer.
bool dragUnderWay() {
  auto o = S().dragger.lock();
  return o && o->isValid() && o->get("isDragging").truthy();
}

void setMinDragDist(double dist) { S().minDragDist = dist; }

// One handler for both gestures. The state of a gesture lives in fields of the object: isFocus
// from the first touch on, isDragging for a drag, `distance` for a pinch. A drag and a pinch
// exclude each other, and every path answers true.
bool pinchZoomDragTouch(const ObjRef& self, const TableRef& event) {
  if (!self || !self->isValid() || !event) return true;
  const std::string phase = event->get("phase").toString();
  const Value id = event->get("id");
  auto record = self->get("previousTouches").table();
  double n = self->get("numPreviousTouches").asNumber(0);
  // Fingers in the gesture, this one included but not counted twice. With one finger recorded, an
  // event from the same id gives 1 + 1 - 1 = 1, and one from a new id gives 2.
  int count = !record ? 1 : static_cast<int>(1 + n - (record->get(id).isNil() ? 0 : 1));
  // Stores the latest event for each finger and raises the counter only for a new id, so the
  // counter matches the number of entries. `record` is captured by reference because a first touch
  // replaces the table before this runs.
  auto remember = [&] {
    if (!record) {
      record = Table::make();
      self->set("previousTouches", Value(record));
    }
    if (record->get(id).isNil()) self->set("numPreviousTouches", self->get("numPreviousTouches").asNumber(0) + 1);
    record->set(id, Value(event));
  };
  const bool focused = self->get("isFocus").truthy();

  if (phase == "began") {
    if (!focused) {
      engine::setFocus(self, engine::kAllTouches);
      self->set("isFocus", true);
      // A fresh record for each gesture, so fingers left from an earlier one are not counted. x0
      // and y0 fix the place that drag offsets are measured from.
      record = Table::make();
      self->set("previousTouches", Value(record));
      self->set("numPreviousTouches", 0);
      self->set("x0", self->x());
      self->set("y0", self->y());
    } else if (dragUnderWay()) {
      return true;
    } else if (self->get("distance").isNil() && count >= 2) {
      if (auto other = otherTouch(record, id)) {
        double d = distance(event, other);
        // The distance later serves as divisor, so two touches on the same point do not start a
        // pinch.
        if (d > 0) {
          self->set("distance", d);
          self->set("xScaleOriginal", self->xScale());
          self->set("yScaleOriginal", self->yScale());
          engine::logLine("distance = " + engine::numberToText(d));
        }
      }
    }
    remember();
  } else if (phase == "moved" && focused) {
    if (!dragUnderWay() && count == 1) {
      double dx = event->num("x") - event->num("xStart"), dy = event->num("y") - event->num("yStart");
      // The finger must travel further than the threshold before a drag begins, so a slightly
      // shaky tap does not move the object. An offset of 3 and 4 is a distance of 5, which does
      // not pass a threshold of 5.
      if (std::hypot(dx, dy) > S().minDragDist) {
        S().dragger = self;
        self->set("isDragging", true);
      }
    }
    if (self->get("isDragging").truthy()) {
      // Measured from the start of the touch, not from the last event, so no error builds up: x0
      // 100, xStart 50 and x 80 put the object at 130.
      self->setPosition(self->get("x0").asNumber(0) + event->num("x") - event->num("xStart"),
                        self->get("y0").asNumber(0) + event->num("y") - event->num("yStart"));
    } else if (!self->get("distance").isNil() && count >= 2) {
      if (auto other = otherTouch(record, id)) {
        double nd = distance(event, other), d = self->get("distance").asNumber(1);
        double scale = nd / d;
        engine::logLine("newDistance(" + engine::numberToText(nd) + ") / distance(" + engine::numberToText(d) +
                        ") = scale(" + engine::numberToText(scale) + ")");
        // Fingers that meet give a scale of 0, which would collapse the object, so that event is
        // passed over.
        if (scale > 0) {
          // Applied to the scale at the start of the pinch, since multiplying the current one
          // would compound with each move. A base distance of 100 grown to 150 gives 1.5, and an
          // original scale of 0.8 becomes 1.2.
          self->setXScale(self->get("xScaleOriginal").asNumber(1) * scale);
          self->setYScale(self->get("yScaleOriginal").asNumber(1) * scale);
        }
      }
    }
    // Kept for the other finger: its next move is measured against this finger's last known place.
    remember();
  } else if ((phase == "ended" || phase == "cancelled") && focused) {
    // Only the gesture's own focus: a finger holding some other object keeps it.
    engine::input::releaseFocus(self);
    // The first finger lifted ends the whole gesture. `distance` in particular must go, as a
    // leftover value would keep the next pinch from setting its base.
    for (const char* k : {"distance", "xScaleOriginal", "yScaleOriginal", "previousTouches", "numPreviousTouches",
                          "x0", "y0"})
      self->set(k, Value());
    // From here on, moves of a finger still down are ignored until a new touch begins on the
    // object.
    self->set("isFocus", false);
    if (self->get("isDragging").truthy()) {
      self->set("isDragging", false);
      if (S().dragger.lock() == self) S().dragger.reset();
    }
  }
  return true;
}

Value pinchZoomDragListener() {
  return Value(engine::fn([](const Args& a) {
    // Accepts a call with the event alone or with the event as second argument. The object is
    // taken from the event's target in both cases.
    TableRef ev = arg(a, a.size() > 1 ? 1 : 0).table();
    ObjRef self = ev && ev->get("target").isObject() ? ev->get("target").obj() : nullptr;
    return pinchZoomDragTouch(self, ev);
  }));
}

namespace {
Value effectsTable() {
  auto t = Table::make();
  bind::add(t, {
      {"easyFlyIn", bind::fn(easyFlyIn)},
      {"easyFlyOut", bind::fn(easyFlyOut)},
      {"easySqueeze", bind::fn(easySqueeze)},
      {"easyInflate", bind::fn(easyInflate)},
      {"doShrink", bind::fn(doShrink, kShrinkScale)},
      {"doGrow", bind::fn(doGrow, kGrowScale)},
      {"easyFlip", bind::fn(easyFlip)},
      {"pulse", bind::fn(pulse)},
      {"pinchZoomDragTouch", bind::fn(pinchZoomDragTouch)},
      {"setMinDragDist", bind::fn(setMinDragDist, kMinDragDist)},
  });
  return Value(t);
}
// Passes the builder function itself, not a finished table; initialising the constant does the
// registration.
const bool reg = engine::registerModule("mirn2/core/interfaces/effects", effectsTable);
}  // namespace

}  // namespace mirn::ifc
