// Arc outlines and filled arcs (pie slices and discs) built from the engine's lines and
// polygons. Module "mirn2/core/display/arcs"; its functions go into the kit's `display`.
#pragma once
#include "engine/display/display.h"
#include "engine/core/value.h"

namespace mirn::display {

// params: s start angle (0), radius (100), sweep (360; its magnitude), incr angle step (1),
// strokeColor (white), strokeWidth (4). nullptr (with a diagnostic) when incr is 0 or the
// sweep holds fewer than two points.
std::shared_ptr<engine::LineObject> arc(const engine::GroupRef& group, double x, double y,
                                        const engine::TableRef& params = nullptr);
// params: s (0), radius (100), sweep (360; magnitude, at most 360: a full disc), incr (1),
// rot polygon rotation (0), fillColor (white), strokeColor (white), strokeWidth (0). Below
// 360 the slice's point is the centre (x, y). nullptr (with a diagnostic) when incr is 0.
std::shared_ptr<engine::PolygonObject> polyArc(const engine::GroupRef& group, double x, double y,
                                               const engine::TableRef& params = nullptr);

engine::TableRef arcsModuleTable();

}  // namespace mirn::display
