// Wrapping positions around a rectangle or a circle (module mirn2/extras/actions/scene, kept
// in the kit as actions.scene), called once per object per frame.
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"
#include "mirn2/core/math2d.h"

namespace mirn::actions::scene {

// Keeps obj inside rect (a display object whose position is its centre, its edges half its
// content size away): at or past an edge, obj reappears past the opposite one by its overshoot.
void rectWrap(const engine::ObjRef& obj, const engine::ObjRef& rect);
// An object that leaves the circle reappears on its far side along its line of motion
// (remembered in obj's `_rx`, `_ry`). When that line misses the circle or only touches it,
// the object stays where it is.
void circWrap(const engine::ObjRef& obj, math2d::Vec2 centre, double radius);

engine::TableRef moduleTable();

}  // namespace mirn::actions::scene
