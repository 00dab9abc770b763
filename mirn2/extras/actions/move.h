// Moving display objects per frame (module mirn2/extras/actions/move, kept in the kit as
// actions.move). Rates are per second, scaled by the time since the same object's previous
// call of the same function (0 on the first call). Invalid objects are left alone.
//
//   mirn::actions::move::forward(ship, {.rate = 120});   // along its rotation
//   mirn::actions::move::at(cloud, {.x = -20});         // 20 pixels a second to the left
#pragma once
#include <cstddef>

#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::actions::move {

struct ForwardParams {
  double rate = 100;  // pixels per second
};
// Moves obj along the vector of its rotation. The time of each object's previous call is kept
// inside the module, apart from every other clock.
void forward(const engine::ObjRef& obj, const ForwardParams& params = {});

struct AtParams {
  double x = 0, y = 0;  // pixels per second; with perFrame, pixels per call
  bool perFrame = false;
};
// Moves obj by (x, y) x elapsed seconds (clock in obj's `__last_move_at_time`).
void at(const engine::ObjRef& obj, const AtParams& params = {});

// Placeholders of the module's interface; they do nothing.
void limit(const engine::ObjRef& obj);
void limitr(const engine::ObjRef& obj);

// Objects whose forward clock the module holds (removed objects drop out over time).
size_t forwardClocks();

engine::TableRef moduleTable();

}  // namespace mirn::actions::move
