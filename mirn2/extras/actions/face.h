// Turning toward a target or an angle (module mirn2/extras/actions/face, kept in the kit as
// actions.face), called once per object per frame.
//
//   mirn::actions::face(ship, {.target = Value(enemy), .rate = 90});   // 90 degrees a second
#pragma once
#include <optional>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::actions {

struct FaceParams {
  engine::Value target;          // a display object or a table with x, y; nil: obj's `_target`
  std::optional<double> angle;   // a kit angle to face instead of a target
  std::optional<double> rate;    // degrees per second; none: turn at once
  bool pause = false;            // only restart the clock (no time piles up during a pause)
};
// Without a rate the rotation becomes the angle as it is (-89 to 270 toward a target); with a
// rate the object turns by at most rate x elapsed seconds the short way round and stays in
// [0, 360). Without a rate, an angle or a target, nothing happens.
void face(const engine::ObjRef& obj, const FaceParams& params);
// The table form: params {target, angle, rate, pause}.
void face(const engine::ObjRef& obj, const engine::TableRef& params);

}  // namespace mirn::actions
