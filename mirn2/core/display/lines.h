// Decorated lines out of the engine's plain lines and circles: solid, dashed, dotted and
// arrow lines between two points or along an angle, lines through a point list, arrowheads
// and arrows. Module "mirn2/core/display/lines"; its functions go into the kit's `display`.
// Angles are kit angles (degrees, 0 up the screen, clockwise).
#pragma once
#include <vector>

#include "engine/display/display.h"
#include "engine/core/value.h"
#include "mirn2/core/math2d.h"

namespace mirn::display {

// visualParams (all optional): style ("solid", "dashed", "dotted", "arrows"; for points lines
// "arrowheads" instead of "arrows"), w or strokeWidth (1), color or fill (white), stroke
// (dot outline, white), radius (dot radius: w / 2, else 1), dashLen (1), gapLen (0),
// headSize / headWidth / headHeight / size (10).
// The line group keeps style, vx, vy, cx, cy and angle. Another style gives an empty group.
engine::GroupRef line(const engine::GroupRef& group, double startX, double startY, double endX, double endY,
                      const engine::TableRef& visualParams = nullptr);
inline engine::GroupRef newLine(const engine::GroupRef& g, double sx, double sy, double ex, double ey,
                                const engine::TableRef& vp = nullptr) {
  return line(g, sx, sy, ex, ey, vp);
}
engine::GroupRef line2(const engine::GroupRef& group, double startX, double startY, double angle, double length,
                       const engine::TableRef& visualParams = nullptr);
inline engine::GroupRef newAngleLine(const engine::GroupRef& g, double sx, double sy, double angle, double length,
                                     const engine::TableRef& vp = nullptr) {
  return line2(g, sx, sy, angle, length, vp);
}
engine::GroupRef newPointsLine(const engine::GroupRef& group, const std::vector<math2d::Vec2>& points,
                               const engine::TableRef& visualParams = nullptr);
// A point list value: a table whose get(self, i) gives the i-th point (or, without get, whose
// list part holds the points); its length is the number of points.
engine::GroupRef newPointsLine(const engine::GroupRef& group, const engine::Value& points,
                               const engine::TableRef& visualParams = nullptr);
// One stroked line object through pts; nullptr for fewer than two points.
std::shared_ptr<engine::LineObject> polyline(const engine::GroupRef& group, const std::vector<math2d::Vec2>& pts,
                                             double width, const engine::Color& color);
// A closed triangle outline; visualParams may hold color/fill, w and rotation (a kit angle:
// the head then turns about the middle of its base, placed at x, y).
inline constexpr double kArrowheadSize = 40;
std::shared_ptr<engine::LineObject> arrowhead(const engine::GroupRef& group, double x, double y,
                                              double width = kArrowheadSize, double height = kArrowheadSize,
                                              const engine::TableRef& visualParams = nullptr);
// A shaft from start to end with an arrowhead whose base sits on the end. Keeps head, angle,
// vx, vy, cx, cy.
engine::GroupRef arrow(const engine::GroupRef& group, double startX, double startY, double endX, double endY,
                       const engine::TableRef& visualParams = nullptr);
engine::GroupRef arrow2(const engine::GroupRef& group, double startX, double startY, double angle, double length,
                        const engine::TableRef& visualParams = nullptr);

engine::TableRef linesModuleTable();

}  // namespace mirn::display
