// Display additions: group tags served as named properties, so every group carries them
// whichever module made it, and the bounds and edge helpers.
#include "mirn2/core/extensions/display.h"

#include "mirn2/core/bind.h"

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "engine/core/modules.h"
#include "mirn2/loadMIRN.h"
#include "mirn2/core/extensions/timer.h"

namespace mirn::display {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

// The static flag makes this safe to repeat: without it each further call would register another
// getter and setter pair. In both callbacks a false answer means the key is not theirs, so objects
// that are not groups and all other keys are left to the rest of the property lookup.
void installGroupTags() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  engine::registerPropertyExtension(
      [](const engine::DisplayObject& o, std::string_view key, Value& out) {
        if (!o.isGroup()) return false;
        if (key == "__isGroup") {
          out = true;
          return true;
        }
        if (key == "__isContainer") {
          // A plain group answers false here rather than nothing, so scripts can tell "a group but
          // no container" from "not a group", which has no such property.
          out = o.kind() == engine::Kind::Container;
          return true;
        }
        return false;
      },
      [](engine::DisplayObject& o, std::string_view key, const Value&) {
        // The tags say what the object is; writing them changes nothing.
        return o.isGroup() && (key == "__isGroup" || key == "__isContainer");
      });
}

// The result shares ownership with the value, so the group stays alive while the caller holds it.
// An object of another kind fails the cast and gives nullptr.
engine::GroupRef asGroup(const Value& v) {
  return v.isObject() ? std::dynamic_pointer_cast<engine::Group>(v.obj()) : nullptr;
}

// The null test comes first, so an empty reference counts as not valid instead of being
// dereferenced.
bool isValid(const ObjRef& obj) { return obj && obj->isValid(); }
bool isValid(const Value& obj) { return obj.isObject() && isValid(obj.obj()); }

// The callback holds its own reference to obj, so the object outlives the wait even if the caller
// drops it. A null obj starts no timer.
void removeWithDelay(const ObjRef& obj, double delayMs) {
  if (!obj) return;
  mirn::timer::performWithDelay(delayMs, std::function<void()>([obj] {
                             // Tested when the timer fires, not when it is set: the object may
                             // have been removed in between, and must not be removed twice.
                             if (obj->isValid()) engine::removeObject(obj);
                           }));
}

bool pointInRect(double px, double py, const ObjRef& obj) {
  if (!obj) return false;
  engine::Bounds b = obj->contentBounds();
  return px >= b.xMin && px <= b.xMax && py >= b.yMin && py <= b.yMax;
}

// The form used by name: point can be whatever value carries x and y. An obj that is no display
// object gives false before the point is read.
bool pointInRect(const Value& point, const Value& obj) {
  if (!obj.isObject()) return false;
  return pointInRect(point.get("x").asNumber(), point.get("y").asNumber(), obj.obj());
}

// Two boxes meet when neither lies wholly past the other on either axis. Touching counts: spans 0
// to 10 and 10 to 20 overlap, as 10 <= 10 holds.
bool overlaps(const ObjRef& a, const ObjRef& b) {
  if (!a || !b) return false;
  engine::Bounds p = a->contentBounds(), q = b->contentBounds();
  return p.xMin <= q.xMax && q.xMin <= p.xMax && p.yMin <= q.yMax && q.yMin <= p.yMax;
}

// The anchor is the fraction of the width lying left of x: with x 100, anchor 0.5 and width 40 the
// left edge is 80 and the right edge 120. These helpers read o without a null test, so C++ callers
// must pass a real object; the by-name forms go through edgeOf.
double getObjectLeft(const ObjRef& o) { return o->x() - o->anchorX() * o->contentWidth(); }
double getObjectRight(const ObjRef& o) { return o->x() + (1 - o->anchorX()) * o->contentWidth(); }
double getObjectTop(const ObjRef& o) { return o->y() - o->anchorY() * o->contentHeight(); }
double getObjectBottom(const ObjRef& o) { return o->y() + (1 - o->anchorY()) * o->contentHeight(); }
// Measured from the left edge, since x is the centre only for anchor 0.5: x 100, anchor 0 and
// width 40 give 120.
double getObjectHCenter(const ObjRef& o) { return getObjectLeft(o) + o->contentWidth() / 2; }
double getObjectVCenter(const ObjRef& o) { return getObjectTop(o) + o->contentHeight() / 2; }
std::pair<double, double> getObjectCenter(const ObjRef& o) { return {getObjectHCenter(o), getObjectVCenter(o)}; }

namespace {
// An edge helper by name: nil for anything that is not a display object.
template <double (*F)(const ObjRef&)>
Value edgeOf(const ObjRef& o) {
  return o ? Value(F(o)) : Value();
}
using PointInRect = bool (*)(const Value&, const Value&);
using IsValid = bool (*)(const Value&);
}  // namespace

// Built on the first call and shared afterwards, so a change made to the returned table shows for
// every later caller.
TableRef extensionsTable() {
  static TableRef t = [] {
    auto m = Table::make();
    bind::add(m, {
        {"isValid", bind::fn(static_cast<IsValid>(isValid))},
        // By name the delay must be a number; anything else is the default.
        {"removeWithDelay", bind::fn([](const ObjRef& o, const Value& delay) {
           removeWithDelay(o, delay.isNumber() ? delay.asNumber() : kRemoveDelay);
         })},
        {"pointInRect", bind::fn(static_cast<PointInRect>(pointInRect))},
        {"overlaps", bind::fn(overlaps)},
        {"getObjectLeft", bind::fn(edgeOf<getObjectLeft>)},
        {"getObjectRight", bind::fn(edgeOf<getObjectRight>)},
        {"getObjectTop", bind::fn(edgeOf<getObjectTop>)},
        {"getObjectBottom", bind::fn(edgeOf<getObjectBottom>)},
        {"getObjectHCenter", bind::fn(edgeOf<getObjectHCenter>)},
        {"getObjectVCenter", bind::fn(edgeOf<getObjectVCenter>)},
        // The centre by name: a list of x and y with its count.
        {"getObjectCenter", bind::fn([](const ObjRef& o) -> Value {
           if (!o) return Value();
           auto [cx, cy] = getObjectCenter(o);
           return Value(Table::make({{1, cx}, {2, cy}, {"n", 2}}));
         })},
    });
    return m;
  }();
  return t;
}

// Loading installs the tags, then copies each function into the kit's shared display library. That
// library, not the table from extensionsTable, is the module's value.
static const bool reg = engine::registerModule("mirn2/core/extensions/display", [] {
  installGroupTags();
  TableRef lib = library("display");
  extensionsTable()->each([&](const Value& k, const Value& v) { lib->set(k, v); });
  return Value(lib);
});

}  // namespace mirn::display
