// Arcs: points every incr degrees from the start angle while the offset stays within the sweep.
#include "mirn2/core/display/arcs.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/bind.h"
#include "mirn2/core/display/lines.h"
#include "mirn2/core/extensions/display.h"
#include "mirn2/core/math2d.h"

namespace mirn::display {

using engine::Args;
using engine::Color;
using engine::GroupRef;
using engine::ObjRef;
using engine::Table;
using engine::TableRef;
using engine::Value;
using math2d::Vec2;

namespace {
Color colourOf(const TableRef& p, const char* key) {
  Color c{1, 1, 1, 1};
  if (p && !p->get(key).isNil()) engine::colorFromValue(p->get(key), c);
  return c;
}

// The arc's points; empty (with a diagnostic) for a step of 0, which would never end.
std::vector<Vec2> arcPoints(double x, double y, double s, double radius, double sweep, double incr, const char* who) {
  std::vector<Vec2> pts;
  if (!(std::fabs(incr) > 0)) {
    engine::logLine(std::string(who) + "(): incr must not be 0; nothing drawn");
    return pts;
  }
  // The offset grows by repeated addition, so rounding decides the last point as it would
  // for any caller walking the same steps.
  for (double off = 0; std::fabs(off) <= sweep; off += incr) {
    Vec2 v = math2d::angle2Vector(s + off);
    pts.push_back({x + radius * v.x, y + radius * v.y});
  }
  return pts;
}
}  // namespace

std::shared_ptr<engine::LineObject> arc(const GroupRef& group, double x, double y, const TableRef& p) {
  TableRef q = p ? p : Table::make();
  auto pts = arcPoints(x, y, q->num("s", 0), q->num("radius", 100), std::fabs(q->num("sweep", 360)),
                       q->num("incr", 1), "arc");
  if (pts.size() < 2) {
    if (!pts.empty()) engine::logLine("arc(): the sweep holds fewer than two points; nothing drawn");
    return nullptr;
  }
  return polyline(group, pts, q->num("strokeWidth", 4), colourOf(q, "strokeColor"));
}

std::shared_ptr<engine::PolygonObject> polyArc(const GroupRef& group, double x, double y, const TableRef& p) {
  TableRef q = p ? p : Table::make();
  double radius = q->num("radius", 100);
  double sweep = std::min(std::fabs(q->num("sweep", 360)), 360.0);
  std::vector<Vec2> pts;
  if (sweep < 360) pts.push_back({x, y});
  auto arcPts = arcPoints(x, y, q->num("s", 0), radius, sweep, q->num("incr", 1), "polyArc");
  if (arcPts.empty()) return nullptr;
  pts.insert(pts.end(), arcPts.begin(), arcPts.end());
  if (pts.size() > 1 && std::fabs(pts.front().x - pts.back().x) < 0.001 &&
      std::fabs(pts.front().y - pts.back().y) < 0.001)
    pts.erase(pts.begin());  // the closing duplicate of a full disc
  if (pts.size() < 3) {
    engine::logLine("polyArc(): the sweep holds fewer than three points; nothing drawn");
    return nullptr;
  }
  std::vector<double> flat;
  double x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
  for (const Vec2& v : pts) {
    flat.push_back(v.x);
    flat.push_back(v.y);
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
  }
  // The engine places a polygon by the centre of its bounding box; a slice's box is not
  // centred on the arc's centre, so place the box where its points put it around (x, y).
  auto poly = engine::newPolygon(group, (x0 + x1) / 2, (y0 + y1) / 2, flat);
  if (!poly) return nullptr;
  poly->setRotation(q->num("rot", 0));
  poly->setFillColor(colourOf(q, "fillColor"));
  poly->setStrokeColor(colourOf(q, "strokeColor"));
  poly->setStrokeWidth(q->num("strokeWidth", 0));
  return poly;
}

TableRef arcsModuleTable() {
  static TableRef t = [] {
    auto m = Table::make();
    // No line or polygon made: nil.
    bind::add(m, {{"arc", bind::fn(arc)}, {"polyArc", bind::fn(polyArc)}});
    return m;
  }();
  return t;
}

static const bool reg = engine::registerModule("mirn2/core/display/arcs", [] { return Value(arcsModuleTable()); });

}  // namespace mirn::display
