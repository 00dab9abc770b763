// Choosing, keeping and dropping targets.
#include "mirn2/extras/actions/target.h"

#include <cmath>
#include <limits>

#include "mirn2/core/extensions/display.h"
#include "mirn2/core/extensions/table.h"
#include "mirn2/core/extensions/timer.h"
#include "mirn2/core/functions.h"
#include "mirn2/extras/actions/actions.h"

namespace mirn::actions::target {

using engine::Args;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;

namespace {
// The same member that face reads when it is given no target, so a target chosen here also steers
// it.
const Value kTarget("_target");

// Drops obj's target when `lose` holds for it; true when obj is now without one.
template <class F>
bool loseWhen(const ObjRef& obj, F&& lose) {
  // A null obj counts as having no target. The predicate runs only with a target that is not nil,
  // so the callers' lambdas need no nil check.
  if (!obj) return true;
  Value t = obj->get(kTarget);
  if (t.isNil()) return true;
  if (!lose(t)) return false;
  obj->set(kTarget, Value());
  return true;
}

// Left squared to spare a root; limits must be squared before they are compared with it.
double dist2(const ObjRef& obj, const Value& t) {
  math2d::Vec2 p = positionOf(t);
  double dx = p.x - obj->x(), dy = p.y - obj->y();
  return dx * dx + dy * dy;
}
}  // namespace

void set(const ObjRef& obj, const Value& newTarget) {
  if (live(obj)) obj->set(kTarget, newTarget);
}

Value get(const ObjRef& obj) { return obj ? obj->get(kTarget) : Value(); }

bool loseOnDestroyed(const ObjRef& obj) {
  return loseWhen(obj, [](const Value& t) { return !display::isValid(t); });
}

bool loseAtMaxDistance(const ObjRef& obj, std::optional<double> maxDist) {
  // Without maxDist the target is kept at any distance. The limit itself counts as too far: with
  // maxDist 50, a target 30 across and 40 down gives 2500 >= 2500 and is dropped.
  return loseWhen(obj, [&](const Value& t) { return maxDist && dist2(obj, t) >= *maxDist * *maxDist; });
}

bool loseAtMinAlpha(const ObjRef& obj, double alpha) {
  return loseWhen(obj, [&](const Value& t) {
    Value a = t.get("alpha");  // a table without alpha counts as opaque
    return (a.isNumber() ? a.asNumber() : 1) <= alpha;
  });
}

bool loseNotVisible(const ObjRef& obj) {
  // Only an explicit false drops the target; a plain table without isVisible keeps it.
  return loseWhen(obj, [](const Value& t) { return t.get("isVisible") == Value(false); });
}

bool acquireNearest(const ObjRef& obj, const TableRef& targets, std::optional<double> maxDist) {
  if (!live(obj) || !targets) return false;
  obj->set(kTarget, Value());
  double best = maxDist ? *maxDist * *maxDist : std::numeric_limits<double>::infinity();
  Value choice;
  targets->each([&](const Value&, const Value& c) {
    // Candidates that are no longer valid, or that carry a `_targeter` value, are passed over.
    if (!display::isValid(c) || !c.get("_targeter").isNil()) return;
    double d = dist2(obj, c);
    // best starts as the squared limit, so a candidate exactly at maxDist still qualifies; among
    // equally near ones the last visited wins.
    if (d <= best) {
      best = d;
      choice = c;
    }
  });
  // choice is still nil when nothing qualified, so a failed search leaves obj without a target
  // instead of with its old one.
  obj->set(kTarget, choice);
  return !choice.isNil();
}

bool acquireRandom(const ObjRef& obj, const TableRef& targets) {
  if (!live(obj) || !targets) return false;
  obj->set(kTarget, Value());
  TableRef pool = targets;
  // A length of 0 may mean the targets sit under names instead of list positions, as in {a = x, b
  // = y}. Their values are gathered into a new list to pick from, and the caller's table stays
  // unchanged.
  if (targets->length() == 0) {
    pool = Table::make();
    targets->each([&](const Value&, const Value& v) { pool->push(v); });
  }
  Value pick = tbl::getRandom(pool);
  obj->set(kTarget, pick);
  return !pick.isNil();
}

namespace {

// Shows d for about one frame in obj's member `slot`, replacing what that slot showed before.
void showForAFrame(const ObjRef& obj, const char* slot, const ObjRef& drawing) {
  // A call in the next frame may come before the delayed removal has run, so the old drawing is
  // removed here. The slot keeps its reference after that removal, hence the validity check.
  Value prev = obj->get(slot);
  if (prev.isObject() && prev.obj()->isValid()) engine::removeObject(prev.obj());
  obj->set(slot, Value(drawing));
  // Once the calls stop, the last drawing still disappears by itself.
  display::removeWithDelay(drawing, 1);
}

// Fills t for the caller; t may be used only when this returns true.
bool withTarget(const ObjRef& obj, Value& t) {
  if (!live(obj)) return false;
  t = obj->get(kTarget);
  return !t.isNil();
}

engine::GroupRef parentOf(const DebugParams& p) { return p.parent ? p.parent : engine::stage(); }

void label(const ObjRef& obj, const DebugParams& p, const std::string& text) {
  engine::TextOptions o;
  o.text = text;
  // obj's own x and y are passed on without conversion to the parent's coordinates.
  o.x = obj->x() + p.xOffset;
  o.y = obj->y() + p.yOffset;
  o.font = engine::kSystemFont;
  o.fontSize = 14;
  // Both label functions share this slot, so when both are called for one obj in a frame, only the
  // later label stays.
  showForAFrame(obj, "_lasttext", engine::newText(parentOf(p), o));
}

}  // namespace

void drawDebugLine(const ObjRef& obj, const DebugParams& p) {
  Value t;
  if (!withTarget(obj, t)) return;
  math2d::Vec2 to = positionOf(t);
  auto line = engine::newLine(parentOf(p), obj->x(), obj->y(), to.x, to.y);
  // Keeps the line behind the other children of its parent.
  line->toBack();
  showForAFrame(obj, "_lastline", line);
}

void drawDebugDistanceLabel(const ObjRef& obj, const DebugParams& p) {
  Value t;
  if (!withTarget(obj, t)) return;
  label(obj, p, engine::numberToText(std::floor(std::sqrt(dist2(obj, t)) + 0.5)));
}

void drawDebugAngleDistanceLabel(const ObjRef& obj, const DebugParams& p) {
  Value t;
  if (!withTarget(obj, t)) return;
  double d = std::floor(std::sqrt(dist2(obj, t)) + 0.5);
  // The turn obj still needs, not the absolute angle: facing 350 with the target at 10 shows 20.
  double a = foldTurn(angleTo(*obj, positionOf(t)) - obj->rotation());
  label(obj, p, "< a:" + engine::numberToText(a) + ", d:" + engine::numberToText(d) + " >");
}

}  // namespace mirn::actions::target

// Debug drawing parameters by name: a table with parent (a group), xOffset and yOffset.
template <>
struct mirn::bind::Read<mirn::actions::target::DebugParams> {
  static mirn::actions::target::DebugParams get(const engine::Value& v, const mirn::actions::target::DebugParams&) {
    mirn::actions::target::DebugParams d;
    const engine::TableRef& p = v.table();
    // Anything but a table gives the defaults: drawn on the stage, with no offset.
    if (!p) return d;
    d.parent = mirn::display::asGroup(p->get("parent"));
    d.xOffset = mirn::actions::numOr(p, "xOffset", 0);
    d.yOffset = mirn::actions::numOr(p, "yOffset", 0);
    return d;
  }
};

namespace mirn::actions::target {

namespace {
// A missing table or a maxDist that is not a number becomes nullopt, which means no limit to both
// users.
std::optional<double> maxDistOf(const TableRef& p) {
  if (p && p->get("maxDist").isNumber()) return p->num("maxDist");
  return std::nullopt;
}
}  // namespace

TableRef moduleTable() {
  auto t = Table::make();
  bind::add(t, {
      {"set", bind::fn(set)},
      {"get", bind::fn(get)},
      {"loseOnDestroyed", bind::fn(loseOnDestroyed)},
      {"loseAtMaxDistance", bind::fn([](const ObjRef& o, const TableRef& p) { return loseAtMaxDistance(o, maxDistOf(p)); })},
      {"loseAtMinAlpha", bind::fn([](const ObjRef& o, const TableRef& p) { return loseAtMinAlpha(o, numOr(p, "alpha", kMinAlpha)); })},
      {"loseNotVisible", bind::fn(loseNotVisible)},
      // Without a valid obj or a targets table these give no result at all.
      {"acquireNearest", bind::fn([](const ObjRef& o, const TableRef& p) -> Value {
         // acquireNearest would answer false for these cases too; checking here lets a script tell
         // nil, no search made, from false, nothing found.
         if (!live(o) || !p || !p->sub("targets")) return Value();
         return Value(acquireNearest(o, p->sub("targets"), maxDistOf(p)));
       })},
      {"acquireRandom", bind::fn([](const ObjRef& o, const TableRef& p) -> Value {
         if (!live(o) || !p || !p->sub("targets")) return Value();
         return Value(acquireRandom(o, p->sub("targets")));
       })},
      {"drawDebugLine", bind::fn(drawDebugLine)},
      {"drawDebugDistanceLabel", bind::fn(drawDebugDistanceLabel)},
      {"drawDebugAngleDistanceLabel", bind::fn(drawDebugAngleDistanceLabel)},
  });
  return t;
}

namespace {
const bool reg = registerAction("mirn2/extras/actions/target", "target", [] { return Value(moduleTable()); });
}  // namespace

}  // namespace mirn::actions::target
