// Dashed, marching outlines: an object's stroke drawn as dashes that move along its outline
// (selection highlights, positioning tools). The stroke keeps its paint and width.
//
//   engine::setStrokeDash(rect, engine::StrokeDash{.dash = 8, .gap = 4, .speed = 30});
//   rect->set("strokeDash", Value(true));        // the same with the default pattern
//   engine::setStrokeDash(rect, std::nullopt);    // a plain stroke again
#pragma once
#include <optional>
#include <vector>

#include "engine/display/display.h"

namespace engine {

// Lengths in the object's local units; speed in local units per second along the outline
// (0: still dashes, negative: marching backwards).
struct StrokeDash {
  double dash = 6;
  double gap = 4;
  double speed = 30;
};

// Gives obj a dashed stroke, or takes it off (nullopt). A pattern whose dash is not above 0
// or whose gap is below 0 is refused with a diagnostic (false). While an object has a moving
// dash it counts as changed on every frame.
bool setStrokeDash(const ObjRef& obj, std::optional<StrokeDash> d);
// The object's pattern; nullptr when its stroke is plain.
const StrokeDash* strokeDash(const DisplayObject& obj);

// By-name form ("strokeDash"): true (the default pattern), false or nil (off), or a record
// {dash, gap, speed}. Reading gives false or such a record.
bool setStrokeDashValue(DisplayObject& obj, const Value& v);
Value strokeDashValue(const DisplayObject& obj);

// How far into the pattern the outline starts at a time on the loop's clock.
double dashPhase(const StrokeDash& d, double nowMs);

struct DashPoint {
  float x, y;
};
// The pieces of a polyline (closed: back to its first point) that the pattern keeps when it
// starts `phase` units into its period (dash first, then gap).
std::vector<std::vector<DashPoint>> dashPieces(const std::vector<DashPoint>& pts, bool closed, const StrokeDash& d,
                                               double phase);

}  // namespace engine
