// Turning toward a target or an angle.
#include "mirn2/extras/actions/face.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/loop.h"
#include "mirn2/extras/actions/actions.h"

namespace mirn::actions {

using engine::Args;
using engine::TableRef;
using engine::Value;

namespace {
const Value kLastFaceTime("__last_face_time");
const Value kTarget("_target");
}  // namespace

void face(const engine::ObjRef& obj, const FaceParams& p) {
  if (!obj) return;
  double now = engine::nowMs();
  if (p.pause) {
    obj->set(kLastFaceTime, now);
    return;
  }
  Value target = p.target.isNil() ? obj->get(kTarget) : p.target;
  // This path returns before the clock is read or written, so elapsed time runs only between rated
  // or paused calls.
  if (!p.rate) {
    if (p.angle) obj->setRotation(*p.angle);
    else if (!target.isNil()) obj->setRotation(angleTo(*obj, positionOf(target)));
    return;
  }
  Value last = obj->get(kLastFaceTime);
  // The first rated call has no earlier time, so its step is 0 and it mainly starts the clock.
  double elapsed = last.isNumber() ? now - last.asNumber() : 0;
  obj->set(kLastFaceTime, now);
  double step = *p.rate * elapsed / 1000;
  // With neither angle nor target, obj's own position stands in, so a rated call turns toward 90.
  double wanted = p.angle ? *p.angle : angleTo(*obj, target.isNil() ? math2d::Vec2{obj->x(), obj->y()} : positionOf(target));
  double rot = obj->rotation();
  // From 350 to 10 at rate 90, 100 ms apart: delta is 20 and step 9, so rot goes 359, then 368
  // folded to 8, then exactly 10.
  double delta = foldTurn(wanted - rot);
  // Assigning wanted avoids overshooting and swinging back and forth around it.
  if (std::abs(delta) <= step) rot = wanted;
  else rot += delta > 0 ? step : -step;
  if (rot < 0) rot += 360;
  else if (rot >= 360) rot -= 360;
  obj->setRotation(rot);
}

void face(const engine::ObjRef& obj, const TableRef& params) {
  if (!params) {
    engine::logLine("actions.face: params are required");
    return;
  }
  FaceParams p;
  p.target = params->get("target");
  if (Value a = params->get("angle"); a.isNumber()) p.angle = a.asNumber();
  if (Value r = params->get("rate"); r.isNumber()) p.rate = r.asNumber();
  p.pause = params->flag("pause");
  face(obj, p);
}

namespace {
const bool reg = registerAction("mirn2/extras/actions/face", "face", [] {
  return Value(bind::fn(static_cast<void (*)(const engine::ObjRef&, const TableRef&)>(face)));
});
}  // namespace

}  // namespace mirn::actions
