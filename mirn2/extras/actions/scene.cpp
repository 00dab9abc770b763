// Wrapping positions around a rectangle or a circle.
#include "mirn2/extras/actions/scene.h"

#include "mirn2/extras/actions/actions.h"

namespace mirn::actions::scene {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
// One axis of rectWrap: both edges count as outside, the overshoot carries over.
double wrapAxis(double v, double lo, double hi) {
  if (v >= hi) return lo + (v - hi);
  if (v <= lo) return hi + (v - lo);
  return v;
}
}  // namespace

void rectWrap(const ObjRef& obj, const ObjRef& rect) {
  if (!obj || !rect) return;
  double hw = rect->contentWidth() / 2, hh = rect->contentHeight() / 2;
  obj->setPosition(wrapAxis(obj->x(), rect->x() - hw, rect->x() + hw),
                   wrapAxis(obj->y(), rect->y() - hh, rect->y() + hh));
}

void circWrap(const ObjRef& obj, math2d::Vec2 centre, double radius) {
  if (!obj) return;
  math2d::Vec2 pos{obj->x(), obj->y()};
  if (obj->get("_rx").isNil()) {
    obj->set("_rx", pos.x);
    obj->set("_ry", pos.y);
  }
  math2d::Vec2 m{pos.x - obj->get("_rx").asNumber(), pos.y - obj->get("_ry").asNumber()};
  if (math2d::length2(m) <= 0.01) return;  // small moves add up
  auto remember = [&] {
    obj->set("_rx", pos.x);
    obj->set("_ry", pos.y);
  };
  if (math2d::length2(math2d::sub(pos, centre)) < radius * radius) {
    remember();
    return;
  }
  math2d::Vec2 n = math2d::normalize(m);
  math2d::Vec2 far = math2d::add(pos, math2d::scale(n, -3 * radius));
  math2d::CircleHits hits = math2d::segmentCircleIntersect(pos, far, centre, radius);
  remember();
  if (!hits.first || !hits.second) return;  // the line misses the circle or only touches it
  double d1 = math2d::length2(math2d::sub(*hits.first, pos));
  double d2 = math2d::length2(math2d::sub(*hits.second, pos));
  math2d::Vec2 to = d1 > d2 ? *hits.first : *hits.second;
  obj->setPosition(to.x, to.y);
}

TableRef moduleTable() {
  auto t = Table::make();
  bind::add(t, {
      {"rectWrap", bind::fn(rectWrap)},
      // The centre is a display object or a table with x and y.
      {"circWrap", bind::fn([](const engine::ObjRef& o, const Value& centre, double radius) {
         circWrap(o, positionOf(centre), radius);
       })},
  });
  return t;
}

namespace {
const bool reg = registerAction("mirn2/extras/actions/scene", "scene", [] { return Value(moduleTable()); });
}  // namespace

}  // namespace mirn::actions::scene
