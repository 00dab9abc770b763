// The colour tween: one value runs from 0 to 1 and each step blends the two colours into the
// object's fill. The step is taken inside the easing, the one hook a tween calls every frame.
#include "mirn2/core/extensions/transition.h"

#include "engine/ui/easing.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/loadMIRN.h"

namespace mirn::transition {

using engine::Args;
using engine::Color;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
Color colourOr(const Value& v) {
  Color c{1, 1, 1, 1};  // opaque white; a list of three leaves alpha at 1
  if (v.isTable()) engine::colorFromValue(v, c);
  return c;
}
Color blend(const Color& a, const Color& b, double t) {
  auto mix = [t](float x, float y) { return static_cast<float>(x + t * (y - x)); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}
// An object still has a fill colour while it is a live object (a removed one takes no steps).
void paint(const std::weak_ptr<engine::DisplayObject>& w, const Color& c) {
  ObjRef o = w.lock();
  if (o && o->isValid()) o->setFillColor(c);
}
}  // namespace

namespace {
// The tween runs on a table of its own (proxy), so that table stands for this tween alone.
engine::TransitionRef start(const ObjRef& obj, const TableRef& params, TableRef& proxyOut) {
  TableRef p = params ? params : Table::make();
  Color from = colourOr(p->get("fromColor")), to = colourOr(p->get("toColor"));
  Value easing = p->get("transition");
  Value onComplete = p->get("onComplete");
  std::weak_ptr<engine::DisplayObject> weak = obj;

  auto proxy = Table::make({{"v", 0}});
  auto tween = Table::make();
  tween->set("v", 1);
  tween->set("time", p->get("time").isNumber() ? p->get("time") : Value(1000));
  tween->set("delay", p->get("delay").isNumber() ? p->get("delay") : Value(0));
  tween->set("transition", engine::fn([weak, from, to, easing](const Args& a) {
               auto n = [&](size_t i) { return i < a.size() ? a[i].asNumber() : 0; };
               double v = engine::evalEasing(easing, n(0), n(1), n(2), n(3));
               paint(weak, blend(from, to, v));
               return v;
             }));
  tween->set("onComplete", engine::fn([weak, to, onComplete](const Args&) {
               paint(weak, to);
               ObjRef o = weak.lock();
               Value target = o ? Value(o) : Value();
               if (onComplete.isFunction())
                 onComplete(target);
               else if (onComplete.isTable() && onComplete.get("onComplete").isFunction())
                 onComplete.get("onComplete")(target);
             }));
  proxyOut = proxy;
  return engine::transition::to(Value(proxy), tween);
}
}  // namespace

engine::TransitionRef color(const ObjRef& obj, const TableRef& params) {
  TableRef proxy;
  return start(obj, params, proxy);
}

static const bool reg = engine::registerModule("mirn2/core/extensions/transition", [] {
  TableRef lib = library("transition");
  // The handle of the by-name form is the table the tween runs on: the tween functions that
  // take a target (cancel, pause, resume) reach this tween alone. Nothing started: nil.
  bind::add(lib, {{"color", bind::fn([](const ObjRef& o, const TableRef& p) -> Value {
                     TableRef proxy;
                     if (!start(o, p, proxy)) return Value();
                     return Value(proxy);
                   })}});
  return Value(lib);
});

}  // namespace mirn::transition
