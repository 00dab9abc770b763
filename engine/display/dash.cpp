// Dashed strokes: the pattern per object, the pieces of an outline it keeps, and a frame stage
// that marks moving dashes as changed so every frame shows them one step further.
#include "engine/display/dash.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/loop.h"

namespace engine {

namespace {
// The list holds weak references, so being watched does not keep an object alive. A stage of 0
// means that no frame stage is registered.
struct DashState {
  std::vector<std::weak_ptr<DisplayObject>> moving;
  int stage = 0;
};
DashState& S() {
  static DashState s;
  return s;
}

// After transitions (500) and physics (600), before drawing (900).

void markMoving() {
  auto& s = S();
  // Drops objects that are gone, removed, plain again or standing still. This is the one place
  // where entries leave the list.
  std::erase_if(s.moving, [](const std::weak_ptr<DisplayObject>& w) {
    auto o = w.lock();
    if (!o || !o->isValid() || !o->dashEffect || o->dashEffect->speed == 0) return true;
    o->markChanged();
    return false;
  });
  // With nothing left to move, the stage takes itself off; watch adds it again when needed.
  if (s.moving.empty() && s.stage) {
    removeFrameStage(s.stage);
    s.stage = 0;
  }
}

void watch(const ObjRef& obj) {
  auto& s = S();
  for (auto& w : s.moving)
    if (w.lock() == obj) return;
  s.moving.push_back(obj);
  if (!s.stage) s.stage = addFrameStage(stages::kStrokeDash, "stroke dash", [](double) { markMoving(); });
}

bool applyDash(DisplayObject& obj, std::optional<StrokeDash> d) {
  if (!obj.isValid()) return false;
  // A NaN or infinity in any of the three values makes the sum non-finite, so one test covers them
  // all. A refused pattern leaves the previous one in place.
  if (d && !(d->dash > 0 && d->gap >= 0 && std::isfinite(d->dash + d->gap + d->speed))) {
    logLine("strokeDash: a dash must be longer than 0 and a gap not below 0");
    return false;
  }
  // Each change makes a new pattern, so a pointer from strokeDash must not be kept across one.
  obj.dashEffect = d ? std::make_shared<const StrokeDash>(*d) : nullptr;
  obj.markChanged();
  if (d && d->speed != 0) watch(obj.shared_from_this());
  return true;
}
}  // namespace

bool setStrokeDash(const ObjRef& obj, std::optional<StrokeDash> d) { return obj && applyDash(*obj, d); }

const StrokeDash* strokeDash(const DisplayObject& obj) { return obj.dashEffect.get(); }

bool setStrokeDashValue(DisplayObject& obj, const Value& v) {
  if (!v.truthy()) return applyDash(obj, std::nullopt);
  StrokeDash d;
  // Fields absent from the record keep their defaults, and so does the whole pattern for plain
  // true.
  if (auto t = v.table()) {
    d.dash = t->num("dash", d.dash);
    d.gap = t->num("gap", d.gap);
    d.speed = t->num("speed", d.speed);
  }
  return applyDash(obj, d);
}

Value strokeDashValue(const DisplayObject& obj) {
  const StrokeDash* d = strokeDash(obj);
  if (!d) return Value(false);
  return Value(Table::make({{"dash", d->dash}, {"gap", d->gap}, {"speed", d->speed}}));
}

double dashPhase(const StrokeDash& d, double nowMs) {
  double period = d.dash + d.gap;
  if (period <= 0) return 0;
  // Marching forwards: the pattern moves along the outline, so its start slides back.
  double p = std::fmod(-d.speed * nowMs / 1000.0, period);
  // fmod keeps the sign, so negatives are lifted into the period: dash 6, gap 4 and speed 30 at
  // 100 ms give -3, hence 7.
  return p < 0 ? p + period : p;
}

std::vector<std::vector<DashPoint>> dashPieces(const std::vector<DashPoint>& pts, bool closed, const StrokeDash& d,
                                               double phase) {
  std::vector<std::vector<DashPoint>> out;
  size_t n = pts.size();
  if (n < 2 || d.dash <= 0 || d.gap < 0) return out;
  double period = d.dash + d.gap;
  double t = std::fmod(phase, period);
  if (t < 0) t += period;
  bool on = t < d.dash;
  double left = on ? d.dash - t : period - t;  // length left in the current dash or gap
  std::vector<DashPoint> cur;
  if (on) cur.push_back(pts[0]);
  size_t segs = closed ? n : n - 1;
  for (size_t i = 0; i < segs; ++i) {
    DashPoint a = pts[i], b = pts[(i + 1) % n];
    double len = std::hypot(b.x - a.x, b.y - a.y), pos = 0;
    // The strict comparison skips zero-length segments, avoiding a division by zero, and leaves a
    // change exactly on a corner to the next segment.
    while (len - pos > left) {
      pos += left;
      double f = pos / len;
      DashPoint p{static_cast<float>(a.x + (b.x - a.x) * f), static_cast<float>(a.y + (b.y - a.y) * f)};
      if (on) {
        cur.push_back(p);
        out.push_back(std::move(cur));
        cur.clear();
      } else {
        cur.push_back(p);
      }
      on = !on;
      left = on ? d.dash : d.gap;
    }
    left -= len - pos;
    // The corner joins the current piece, so a dash bends round it.
    if (on) cur.push_back(b);
  }
  if (on && cur.size() >= 2) out.push_back(std::move(cur));
  return out;
}

}  // namespace engine
