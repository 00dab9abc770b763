// Decorated lines. Dashes and dots are whole: one that would reach the end point is left out.
#include "mirn2/core/display/lines.h"

#include "mirn2/core/bind.h"

#include "engine/core/log.h"
#include "engine/core/modules.h"
#include "mirn2/core/extensions/display.h"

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
// Drawing settings with every default filled in, so the drawing code never has to look at the
// caller's table or handle a missing key.
struct LineStyle {
  std::string style = "solid";
  double w = 1;
  Color color{1, 1, 1, 1};
  Color stroke{1, 1, 1, 1};
  double radius = 1;
  double dashLen = 1, gapLen = 0;
};

// A nil value keeps the default; anything else is parsed into a copy of it.
Color colourOf(const Value& v, const Color& def) {
  Color c = def;
  if (!v.isNil()) engine::colorFromValue(v, c);
  return c;
}

// A null table gives the defaults. For width, w wins over strokeWidth, and for colour, color wins
// over fill.
LineStyle styleOf(const TableRef& vp) {
  LineStyle s;
  if (!vp) return s;
  s.style = vp->str("style", "solid");
  Value w = vp->get("w").isNil() ? vp->get("strokeWidth") : vp->get("w");
  s.w = w.asNumber(1);
  s.color = colourOf(vp->get("color").isNil() ? vp->get("fill") : vp->get("color"), s.color);
  s.stroke = colourOf(vp->get("stroke"), s.stroke);
  // An explicit numeric radius wins, then half of a numeric w, then 1. strokeWidth plays no part:
  // w = 6 gives radius 3, while strokeWidth = 6 gives line width 6 and radius 1.
  s.radius = vp->get("radius").isNumber() ? vp->num("radius") : vp->get("w").isNumber() ? vp->num("w") / 2 : 1;
  s.dashLen = vp->num("dashLen", 1);
  s.gapLen = vp->num("gapLen", 0);
  return s;
}

ObjRef segment(const GroupRef& g, Vec2 a, Vec2 b, const LineStyle& s) {
  auto l = engine::newLine(g, a.x, a.y, b.x, b.y);
  l->setStrokeWidth(s.w);
  l->setStrokeColor(s.color);
  return l;
}

ObjRef dot(const GroupRef& g, Vec2 p, double r, const LineStyle& s) {
  auto c = engine::newCircle(g, p.x, p.y, r);
  c->setFillColor(s.color);
  c->setStrokeColor(s.stroke);
  c->setStrokeWidth(s.w);
  return c;
}


// Stores the start-to-end vector, its midpoint and its angle as fields of the group. From (10, 20)
// to (50, 20) it keeps vx 40, vy 0, cx 30, cy 20.
void keepVector(const GroupRef& g, double sx, double sy, double ex, double ey) {
  double vx = ex - sx, vy = ey - sy;
  g->set("vx", vx);
  g->set("vy", vy);
  g->set("cx", sx + vx / 2);
  g->set("cy", sy + vy / 2);
  g->set("angle", math2d::vector2AngleFast(vx, vy));
}
}  // namespace

GroupRef line(const GroupRef& group, double sx, double sy, double ex, double ey, const TableRef& vp) {
  LineStyle s = styleOf(vp);
  GroupRef g = engine::newGroup(group);
  g->set("style", s.style);
  keepVector(g, sx, sy, ex, ey);
  Vec2 start{sx, sy}, end{ex, ey};
  double L = math2d::distanceBetween(start, end);
  // Unit direction from start to end. Scaled by a dash, dot or gap length it gives the step for p;
  // the zero-length case returns before it is used.
  Vec2 d = math2d::normalize(math2d::diff(start, end));
  if (s.style == "solid") {
    segment(g, start, end, s);
    return g;
  }
  bool dashes = s.style == "dashed" || s.style == "arrows";
  // Written as a negated test so that NaN lengths are rejected too; with no positive sum, t would
  // never reach L and the loop would not end.
  if (dashes && !(s.dashLen + s.gapLen > 0)) {
    // Nothing would ever advance along the line.
    engine::logLine("line(): dashLen and gapLen must not both be 0 (nor negative); nothing drawn");
    return g;
  }
  if (L == 0) return g;  // no direction to walk
  Vec2 p = start;
  double t = 0;
  if (dashes) {
    // t is the distance covered and p the matching point, so both must advance together. With L =
    // 10, dashLen 3 and gapLen 2, dashes cover 0 to 3 and 5 to 8; then t is 10 and the walk stops.
    while (t < L) {
      t += s.dashLen;
      if (t < L) {
        Vec2 q = math2d::add(p, math2d::scale(d, s.dashLen));
        // An arrow's head has its base at q and points onward, so it reaches into the gap by its
        // headHeight, 10 unless set.
        if (s.style == "dashed")
          segment(g, p, q, s);
        else
          arrow(g, p.x, p.y, q.x, q.y, vp);
        p = q;
      }
      t += s.gapLen;
      p = math2d::add(p, math2d::scale(d, s.gapLen));
    }
  } else if (s.style == "dotted") {
    // Radii below 1 are raised to 1 here, which also bounds how many dots a line can take.
    double r = std::max(s.radius, 1.0);
    double gap = s.gapLen;
    if (!(2 * r + gap > 0)) {
      engine::logLine("line(): a gapLen this negative never advances along the line; nothing drawn");
      return g;
    }
    while (t < L) {
      t += 2 * r;
      if (t < L) {
        // The dot is centred on p, so the first one sits on the start point itself. With L = 10, r
        // = 1 and gap 2, dots land at distances 0 and 4.
        dot(g, p, r, s);
        p = math2d::add(p, math2d::scale(d, 2 * r));
      }
      t += gap;
      p = math2d::add(p, math2d::scale(d, gap));
    }
  }
  return g;
}

// Turns the angle into a unit vector, scales it by length to find the end point, and leaves the
// drawing to line.
GroupRef line2(const GroupRef& group, double sx, double sy, double angle, double length, const TableRef& vp) {
  Vec2 v = math2d::angle2VectorFast(angle);
  return line(group, sx, sy, sx + length * v.x, sy + length * v.y, vp);
}

std::shared_ptr<engine::LineObject> polyline(const GroupRef& group, const std::vector<Vec2>& pts, double width,
                                             const Color& color) {
  if (pts.size() < 2) return nullptr;
  auto l = engine::newLine(group, pts[0].x, pts[0].y, pts[1].x, pts[1].y);
  // The line object is created from the first two points, so appending starts at the third.
  for (size_t i = 2; i < pts.size(); ++i) l->append(pts[i].x, pts[i].y);
  l->setStrokeWidth(width);
  l->setStrokeColor(color);
  return l;
}

GroupRef newPointsLine(const GroupRef& group, const std::vector<Vec2>& pts, const TableRef& vp) {
  LineStyle s = styleOf(vp);
  GroupRef g = engine::newGroup(group);
  g->set("style", s.style);
  size_t n = pts.size();
  if (s.style == "solid") {
    // With fewer than two points polyline draws nothing, and the group comes back empty.
    polyline(g, pts, s.w, s.color);
  } else if (s.style == "dashed") {
    // Points are taken in separate pairs: five points give the segments 1-2 and 3-4, and the fifth
    // is left without a partner and not drawn.
    for (size_t i = 0; i + 1 < n; i += 2) segment(g, pts[i], pts[i + 1], s);
  } else if (s.style == "dotted") {
    for (const Vec2& p : pts) dot(g, p, s.radius, s);
  } else if (s.style == "arrowheads") {
    double size = 10;
    if (vp) size = (!vp->get("size").isNil() ? vp->get("size") : vp->get("headSize")).asNumber(10);
    // Kept outside the loop so that the last point, which has no successor, reuses the direction
    // of the segment leading to it. A single point keeps angle 0.
    double angle = 0;
    for (size_t i = 0; i < n; ++i) {
      if (i + 1 < n) angle = math2d::vector2AngleFast(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y);
      auto hp = Table::make({{"w", s.w}, {"rotation", angle}});
      // With neither color nor fill this stays nil, and arrowhead then sets no stroke colour.
      if (vp) hp->set("color", vp->get("color").isNil() ? vp->get("fill") : vp->get("color"));
      arrowhead(g, pts[i].x, pts[i].y, size, size, hp);
    }
  }
  return g;
}

// Converts the list value to plain points and hands them to the vector overload. A value that is
// not a table counts as no points.
GroupRef newPointsLine(const GroupRef& group, const Value& points, const TableRef& vp) {
  std::vector<Vec2> pts;
  if (points.isTable()) {
    TableRef t = points.table();
    Value get = t->get("get");
    size_t n = t->length();
    for (size_t i = 1; i <= n; ++i) {
      // Indexes are 1-based in both cases; a get function receives the list itself as its first
      // argument, as a method call would.
      Value p = get.isFunction() ? get(points, static_cast<double>(i)) : t->get(static_cast<int>(i));
      pts.push_back(math2d::toVec2(p));
    }
  }
  return newPointsLine(group, pts, vp);
}

std::shared_ptr<engine::LineObject> arrowhead(const GroupRef& group, double x, double y, double width, double height,
                                              const TableRef& vp) {
  // Nil and 0 differ. Without a rotation the triangle is centred vertically on y: y = 100 and
  // height 40 put the base at 120 and the tip at 80. With rotation 0 the base is at 100 and the
  // tip at 60.
  Value rotation = vp ? vp->get("rotation") : Value();
  // The outline is drawn from the middle of its base, which is the line object's origin.
  double bx = x, by = rotation.isNil() ? y + height / 2 : y;
  auto l = engine::newLine(group, bx, by, bx - width / 2, by);
  l->append(bx, by - height);
  l->append(bx + width / 2, by);
  l->append(bx, by);
  if (vp) {
    Value c = vp->get("color").isNil() ? vp->get("fill") : vp->get("color");
    Color col;
    // The stroke colour is set only if the value parses.
    if (!c.isNil() && engine::colorFromValue(c, col)) l->setStrokeColor(col);
    l->setStrokeWidth(vp->num("w", 1));
  }
  if (!rotation.isNil()) l->setRotation(rotation.asNumber());
  return l;
}

GroupRef arrow(const GroupRef& group, double sx, double sy, double ex, double ey, const TableRef& vp) {
  double w = vp ? vp->num("w", 1) : 1;
  Value c = vp ? (vp->get("color").isNil() ? vp->get("fill") : vp->get("color")) : Value();
  Color col = colourOf(c, {1, 1, 1, 1});
  // Looks up a first, then b, then falls back to 10, so headSize sets both dimensions and
  // headWidth or headHeight overrides one of them.
  auto num = [&](const char* a, const char* b) {
    if (!vp) return 10.0;
    Value v = vp->get(a).isNil() ? vp->get(b) : vp->get(a);
    return v.asNumber(10);
  };
  double hw = num("headWidth", "headSize"), hh = num("headHeight", "headSize");
  GroupRef g = engine::newGroup(group);
  // Must run before the head is built, since the head's rotation is read back from the group's
  // angle field.
  keepVector(g, sx, sy, ex, ey);
  // arrowhead takes its colour from a parameter table, so the resolved colour is packed into a
  // list for it to parse again.
  auto colourList = Table::list({col.r, col.g, col.b, col.a});
  auto head = arrowhead(g, ex, ey, hw, hh,
                        Table::make({{"color", colourList}, {"w", w}, {"rotation", g->get("angle")}}));
  auto shaft = engine::newLine(g, sx, sy, ex, ey);
  shaft->setStrokeWidth(w);
  shaft->setStrokeColor(col);
  // Keeps the head reachable from the group, for callers that want to change it later.
  g->set("head", Value(ObjRef(head)));
  return g;
}

GroupRef arrow2(const GroupRef& group, double sx, double sy, double angle, double length, const TableRef& vp) {
  Vec2 v = math2d::angle2VectorFast(angle);
  return arrow(group, sx, sy, sx + length * v.x, sy + length * v.y, vp);
}

TableRef linesModuleTable() {
  // Built on the first call and shared afterwards, so every caller gets the same table.
  static TableRef t = [] {
    auto m = Table::make();
    using PointsLine = GroupRef (*)(const GroupRef&, const Value&, const TableRef&);
    Value lineFn = bind::fn(line), line2Fn = bind::fn(line2);
    // line and newLine share one function value, as do line2 and newAngleLine. The cast selects
    // the overload taking a Value, and arrowhead's default sizes are passed again because a
    // function pointer does not carry default arguments.
    bind::add(m, {
        {"line", lineFn},
        {"newLine", lineFn},
        {"line2", line2Fn},
        {"newAngleLine", line2Fn},
        {"newPointsLine", bind::fn(static_cast<PointsLine>(newPointsLine))},
        {"arrowhead", bind::fn(arrowhead, kArrowheadSize, kArrowheadSize, TableRef())},
        {"arrow", bind::fn(arrow)},
        {"arrow2", bind::fn(arrow2)},
    });
    return m;
  }();
  return t;
}

static const bool reg = engine::registerModule("mirn2/core/display/lines", [] { return Value(linesModuleTable()); });

}  // namespace mirn::display
